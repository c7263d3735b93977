// The viewer over many redraws and resizes: it stays up, prints only whole sets of
// reports, and neither grows nor touches memory it does not own.
#include "window_harness.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// One round: 200 resizes between 1x1 and 1900x1100, each followed by five forced redraws.
void soakRound(ViewerSession& session)
{
    const int resizes = 200, redrawsPerResize = 5;
    for (int i = 0; i < resizes; ++i) {
        // Sizes sweep up and down the range in a zigzag, with both aspect branches.
        int step = i % 100 < 50 ? i % 50 : 49 - i % 50;
        int width = 1 + step * 1899 / 49;
        int height = 1 + (i % 2 ? step : 49 - step) * 1099 / 49;
        int before = session.reportSets();
        session.client.resize(session.window, width, height);
        ASSERT_TRUE(session.client.waitForGeometry(session.window, 0, 0, width, height, 10s));
        // A resize brings a redraw of its own.
        ASSERT_TRUE(waitUntil([&] { return session.reportSets() > before; }, 10s))
            << "no redraw after resizing to " << width << "x" << height;
        for (int r = 0; r < redrawsPerResize; ++r) {
            ASSERT_TRUE(session.redraw()) << "no redraw at " << width << "x" << height;
        }
        ASSERT_TRUE(session.viewer->running());
    }
}

TEST(Soak, ThousandRedrawsAndTwoHundredResizesTwice)
{
    ViewerSession session;
    ASSERT_EQ(session.start({}, {"ASAN_OPTIONS=detect_leaks=0"}), "");
    ASSERT_TRUE(waitUntil([&] { return session.reportSets() >= 1; }, 10s));

    ASSERT_NO_FATAL_FAILURE(soakRound(session));
    session.waitForQuiet();
    const long afterFirst = session.viewer->residentKiB();
    ASSERT_NO_FATAL_FAILURE(soakRound(session));
    session.waitForQuiet();
    const long afterSecond = session.viewer->residentKiB();

    // The second round reuses what the first one allocated; a leak of even a few bytes
    // per redraw would show as well over a megabyte here. Under AddressSanitizer freed
    // memory waits in quarantine instead of being reused, so only the plain build can
    // tell.
    std::printf("resident memory: %ld KiB after the first round, %ld KiB after the second\n",
                afterFirst, afterSecond);
    if (!SANITIZED) {
        EXPECT_LE(afterSecond - afterFirst, 1024);
    }
    const int sets = session.reportSets();
    EXPECT_GE(sets, 2 * 1200);
    EXPECT_TRUE(session.viewer->stdoutText() == reportSetsText(sets))
        << "stdout holds more than whole sets of the built-in view's reports";
}

TEST(Valgrind, FindsNoInvalidAccessAndNoLeakInTheViewer)
{
    if (SANITIZED) {
        GTEST_SKIP() << "valgrind cannot run a sanitizer build";
    }
    ViewerSession session;
    // Mesa's softpipe instead of llvmpipe: no JIT, so valgrind runs it in seconds. The
    // window starts on screen, since Mesa reads back a single-buffered window while it
    // draws, and a window one pixel off screen cannot be read.
    ASSERT_EQ(session.start({"valgrind", "--error-exitcode=99", "--leak-check=full",
                             "--errors-for-leak-kinds=definite", "--show-leak-kinds=definite",
                             "--num-callers=40", "--suppressions=" VALGRIND_SUPPRESSIONS,
                             HOUSE_VIEWER_PATH, "-geometry", "300x300+0+0"},
                            {"GALLIUM_DRIVER=softpipe"}, 120s),
              "");
    ASSERT_TRUE(waitUntil([&] { return session.reportSets() >= 1; }, 120s))
        << session.viewer->stderrText();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(session.redraw(60s)) << session.viewer->stderrText();
    }
    session.client.requestClose(session.window);
    int status = session.viewer->waitForExit(120s);
    const std::string report = session.viewer->stderrText();
    ASSERT_NE(status, -1) << "still running after WM_DELETE_WINDOW";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
}

}  // namespace
