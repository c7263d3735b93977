// view-steps --explore as a user meets it: a real window on a private X server, keys and
// drags sent to it, the reports on stdout, the change lines on stderr, the files it writes
// and the picture it shows.
#include "explorer_keys.h"
#include "run_command.h"
#include "window_harness.h"
#include "x_input.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

// LeakSanitizer off in sanitizer builds: the GL driver, unloaded at exit, leaves a small
// leak that is not ours.
const std::vector<std::string> EXPLORER_ENV = {"ASAN_OPTIONS=detect_leaks=0"};

unsigned long keysymOf(const KeyPress& key)
{
    switch (key.key) {
    case Key::Tab: return XK_Tab;
    case Key::ShiftTab: return XK_ISO_Left_Tab;
    case Key::Up: return XK_Up;
    case Key::Down: return XK_Down;
    case Key::Left: return XK_Left;
    case Key::Right: return XK_Right;
    case Key::Enter: return XK_Return;
    case Key::Backspace: return XK_BackSpace;
    case Key::Escape: return XK_Escape;
    case Key::Character: break;
    }
    return static_cast<unsigned char>(key.character);  // Latin-1 keysyms are the characters
}

// view-steps' own reports for these arguments: what the explorer must print for that view.
std::string reportsFor(const std::vector<std::string>& args)
{
    const CommandResult r = viewSteps(args);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
}

// The explorer started in its own working folder, with keys and drags to send it.
class ExplorerWindow {
public:
    // Starts view-steps with args and --explore; returns what went wrong, or "".
    std::string start(const std::vector<std::string>& args, const std::string& name)
    {
        std::vector<std::string> command = {"sh", "-c", "cd \"$0\" && exec \"$@\"", folder.path(),
                                            VIEW_STEPS_PATH};
        command.insert(command.end(), args.begin(), args.end());
        command.push_back("--explore");
        return session.start(command, EXPLORER_ENV, 10s, "view-steps explorer: " + name);
    }

    void press(const std::string& keys)
    {
        for (const KeyPress& key : keysOf(keys)) {
            input.key(session.window, keysymOf(key), key.shift);
        }
        input.sync();
    }

    // Waits until stdout holds exactly wanted; false with the difference shown otherwise.
    testing::AssertionResult stdoutBecomes(const std::string& wanted)
    {
        if (waitUntil([&] { return session.viewer->stdoutText() == wanted; }, 20s)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "stdout is " << session.viewer->stdoutSize()
                                           << " bytes, wanted " << wanted.size();
    }

    testing::AssertionResult stderrBecomes(const std::string& wanted)
    {
        if (waitUntil([&] { return session.viewer->stderrText() == wanted; }, 20s)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "stderr is\n" << session.viewer->stderrText()
                                           << "wanted\n" << wanted;
    }

    TempDir folder;
    ViewerSession session;
    XInput input{session.server.display()};
};

TEST(Explorer, StepsANumberWithTheKeysAndPrintsEachViewsReports)
{
    ExplorerWindow explorer;
    ASSERT_EQ(explorer.start({}, "built-in"), "");
    std::string wanted = reportsFor({});
    ASSERT_TRUE(explorer.stdoutBecomes(wanted));
    // prp.n is the twelfth number; 28.2 + 1 is what a file's 29.2 reads as.
    explorer.press(repeatKeys("<Tab>", 11) + "<Up><Up><Up>");
    ASSERT_TRUE(explorer.stderrBecomes("prp.n = 29.2\nprp.n = 30.2\nprp.n = 31.2\n"));
    for (const char* prp : {"--prp=0,25,29.2", "--prp=0,25,30.2", "--prp=0,25,31.2"}) {
        wanted += reportsFor({prp});
    }
    EXPECT_TRUE(explorer.stdoutBecomes(wanted));
    // Shift steps by a tenth, and ] and [ walk the numbers too: back is the last.
    explorer.press("<S-Down>]]]]]]<S-Up><S-Up>");
    ASSERT_TRUE(explorer.stderrBecomes(
        "prp.n = 29.2\nprp.n = 30.2\nprp.n = 31.2\nprp.n = 31.1\nback = -29.9\nback = -29.8\n"));
    wanted += reportsFor({"--prp=0,25,31.1"}) + reportsFor({"--prp=0,25,31.1", "--back=-29.9"}) +
              reportsFor({"--prp=0,25,31.1", "--back=-29.8"});
    EXPECT_TRUE(explorer.stdoutBecomes(wanted));
}

TEST(Explorer, TypedValuesKindMethodAndTheWrittenViewFile)
{
    ExplorerWindow explorer;
    const std::string file = EXAMPLES_DIR "/house.view";
    ASSERT_EQ(explorer.start({file}, "house.view"), "");
    std::string wanted = reportsFor({file});
    ASSERT_TRUE(explorer.stdoutBecomes(wanted));
    // A bad value is refused and changes nothing; Esc leaves the typing.
    explorer.press("1..2<Enter><Esc>-7.5<Enter>km");
    ASSERT_TRUE(explorer.stderrBecomes("vrp.x = -7.5\nkind = 1\nmethod = textbook\n"));
    const std::vector<std::string> changed = {file, "--vrp=-7.5,0,54"};
    std::vector<std::string> last = changed;
    last.insert(last.end(), {"--kind", "1", "--method", "textbook"});
    wanted += reportsFor(changed) + reportsFor({file, "--vrp=-7.5,0,54", "--kind", "1"}) +
              reportsFor(last);
    EXPECT_TRUE(explorer.stdoutBecomes(wanted));

    explorer.press("w");
    ASSERT_TRUE(explorer.stderrBecomes(
        "vrp.x = -7.5\nkind = 1\nmethod = textbook\nwrote house-explored.view\n"));
    const std::string written = explorer.folder.path() + "/house-explored.view";
    EXPECT_EQ(reportsFor({written}), reportsFor(last));
    // r returns to the file's view, and what w writes then reads back as the file does.
    explorer.press("rw");
    ASSERT_TRUE(explorer.stderrBecomes(
        "vrp.x = -7.5\nkind = 1\nmethod = textbook\nwrote house-explored.view\n"
        "reset: the starting view, kind 3, documented\nwrote house-explored.view\n"));
    EXPECT_EQ(reportsFor({written}), reportsFor({file}));
    EXPECT_EQ(reportsFor({written, "--explain"}), reportsFor({file, "--explain"}));
}

TEST(Explorer, QuitsWithQEscapeOrTheWindowClosed)
{
    for (const char* how : {"q", "<Esc>", "close"}) {
        SCOPED_TRACE(how);
        ExplorerWindow explorer;
        ASSERT_EQ(explorer.start({}, "built-in"), "");
        ASSERT_TRUE(explorer.stdoutBecomes(reportsFor({})));
        if (std::string(how) == "close") {
            explorer.session.client.requestClose(explorer.session.window);
        } else {
            explorer.press(how);
        }
        const int status = explorer.session.viewer->waitForExit(10s);
        ASSERT_NE(status, -1) << "still running";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        EXPECT_EQ(explorer.session.viewer->stdoutText(), reportsFor({}));
    }
}

TEST(Explorer, WithoutADisplaySaysSoAndExits2)
{
    for (const std::string display : {"", ":4093"}) {
        SCOPED_TRACE("DISPLAY=" + display);
        ChildProcess explorer({VIEW_STEPS_PATH, "--explore"}, display, EXPLORER_ENV);
        const int status = explorer.waitForExit(10s);
        ASSERT_NE(status, -1) << "still running with no display";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "wait status " << status;
        EXPECT_EQ(explorer.stderrText(), "view-steps: --explore needs an X display: cannot open "
                                         "display \"" + display + "\"\n");
        EXPECT_EQ(explorer.stdoutText(), "");
    }
}

enum class Colour { White, Red, Blue, Other };

Colour colourOf(uint32_t rgb)
{
    const int r = rgb >> 16 & 0xff, g = rgb >> 8 & 0xff, b = rgb & 0xff;
    if (r > 240 && g > 240 && b > 240) return Colour::White;
    if (r > 200 && g < 60 && b < 60) return Colour::Red;
    if (b > 200 && r < 60 && g < 60) return Colour::Blue;
    return Colour::Other;
}

// How many pixels of colour the box x in [left, right), y in [top, bottom) holds.
int countColour(const Picture& p, Colour colour, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y < std::min(bottom, p.height); ++y) {
        for (int x = left; x < std::min(right, p.width); ++x) count += colourOf(p.at(x, y)) == colour;
    }
    return count;
}

// The panes fill the window above the band, which is never taller than 300 pixels.
constexpr int PANES_BOTTOM = 500;

TEST(Explorer, IllPosedViewsAreWarnedInRedAndTheKeysKeepWorking)
{
    ExplorerWindow explorer;
    ASSERT_EQ(explorer.start({}, "built-in"), "");
    ASSERT_TRUE(explorer.stdoutBecomes(reportsFor({})));
    const auto [width, height] = explorer.session.client.size(explorer.session.window);
    ASSERT_EQ(width, 1200);
    ASSERT_EQ(height, 800);
    Picture picture = explorer.session.client.capture(explorer.session.window);
    EXPECT_EQ(countColour(picture, Colour::Red, 0, PANES_BOTTOM, width, height), 0)
        << "a well-posed view is not warned";
    // vup (1, 0, 1) is parallel to vpn.
    explorer.press(repeatKeys("<Tab>", 6) + "1<Enter><Tab>0<Enter><Tab>1<Enter>");
    ASSERT_TRUE(explorer.stderrBecomes("vup.x = 1\nvup.y = 0\nvup.z = 1\n"));
    EXPECT_TRUE(waitUntil(
        [&] {
            picture = explorer.session.client.capture(explorer.session.window);
            return countColour(picture, Colour::Red, 0, PANES_BOTTOM, width, height) > 50;
        },
        10s))
        << "no warning in red in the band";
    // The window goes on answering: the view back, then the centre of projection on the
    // back plane and a window of width 0.
    explorer.press("r<Tab><Tab><Tab>-30<Enter><Tab>20<Enter>");
    ASSERT_TRUE(explorer.stderrBecomes("vup.x = 1\nvup.y = 0\nvup.z = 1\n"
                                       "reset: the starting view, kind 3, documented\n"
                                       "prp.n = -30\numin = 20\n"));
    EXPECT_TRUE(explorer.stdoutBecomes(
        reportsFor({}) + reportsFor({"--vup=1,1,0"}) + reportsFor({"--vup=1,0,0"}) +
        reportsFor({"--vup=1,0,1"}) + reportsFor({}) + reportsFor({"--prp=0,25,-30"}) +
        reportsFor({"--prp=0,25,-30", "--window=20,20,-5,35"})));
}

}  // namespace
