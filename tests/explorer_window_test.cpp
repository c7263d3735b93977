// view-steps --explore as a user meets it: a real window on a private X server, keys and
// drags sent to it, the reports on stdout, the change lines on stderr, the files it writes
// and the picture it shows.
#include "explorer_keys.h"
#include "run_command.h"
#include "diagnose.h"
#include "scene.h"
#include "window_harness.h"
#include "x_input.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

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
    std::string start(const std::vector<std::string>& args, const std::string& name,
                      const std::vector<std::string>& language = {})
    {
        std::vector<std::string> command = {"sh", "-c", "cd \"$0\" && exec \"$@\"", folder.path(),
                                            VIEW_STEPS_PATH};
        command.insert(command.end(), args.begin(), args.end());
        command.push_back("--explore");
        std::vector<std::string> environment = EXPLORER_ENV;
        environment.insert(environment.end(), language.begin(), language.end());
        const std::string title = language.empty() ? "view-steps explorer: " + name : name;
        return session.start(command, environment, 10s, title);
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
    // The title says the view is no longer the built-in one.
    EXPECT_NE(explorer.session.client.waitForWindow("view-steps explorer: built-in, edited", 10s), 0u);
    // A flag is an edit from the start, and r goes back to the flagged view, still edited.
    ExplorerWindow flagged;
    ASSERT_EQ(flagged.start({"--prp=0,25,40"}, "built-in, edited"), "");
    flagged.press("r");
    ASSERT_TRUE(flagged.stderrBecomes("reset: the starting view, kind 3, documented\n"));
    EXPECT_NE(flagged.session.client.waitForWindow("view-steps explorer: built-in, edited", 10s), 0u);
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

    // p draws the sheet of stages of the view shown, as --stages does.
    explorer.press("p");
    ASSERT_TRUE(explorer.stderrBecomes(
        "vrp.x = -7.5\nkind = 1\nmethod = textbook\nwrote house-explored.view\n"
        "reset: the starting view, kind 3, documented\nwrote house-explored.view\n"
        "wrote house-explored.png\n"));
    const std::string sheet = fileText(explorer.folder.path() + "/house-explored.png");
    EXPECT_EQ(sheet.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(sheet.size(), 10000u);
}

// In Spanish the title, the notices and the band speak Spanish; the files keep the names
// they have in every language, and the view written reads back as the view shown.
TEST(Explorer, SpeaksSpanishAndNamesItsFilesAsInEnglish)
{
    ExplorerWindow explorer;
    ASSERT_EQ(explorer.start({}, "explorador de view-steps: vista predefinida", {"LANGUAGE=es"}), "");
    ASSERT_TRUE(explorer.stdoutBecomes(reportsFor({})));
    explorer.press("<Up>w");
    ASSERT_TRUE(explorer.stderrBecomes("vrp.x = 17\nse ha guardado built-in-explored.view\n"));
    EXPECT_NE(explorer.session.client.waitForWindow(
                  "explorador de view-steps: vista predefinida, modificada", 10s), 0u);
    EXPECT_EQ(reportsFor({explorer.folder.path() + "/built-in-explored.view"}),
              reportsFor({"--vrp=17,0,54"}));
}

// A view file that cannot be written is said on stderr and in the band, and leaves nothing
// behind; the explorer goes on.
TEST(Explorer, AFileThatCannotBeWrittenLeavesNothingBehind)
{
    ExplorerWindow explorer;
    const std::string taken = explorer.folder.path() + "/built-in-explored.view";
    ASSERT_TRUE(std::filesystem::create_directory(taken));
    ASSERT_EQ(explorer.start({}, "built-in"), "");
    ASSERT_TRUE(explorer.stdoutBecomes(reportsFor({})));
    explorer.press("wk");
    ASSERT_TRUE(explorer.stderrBecomes("cannot write built-in-explored.view: it is a folder\nkind = 1\n"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(explorer.folder.path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"built-in-explored.view"});
    EXPECT_TRUE(std::filesystem::is_directory(taken));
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
        EXPECT_EQ(explorer.stderrText(),
                  "--explore needs an X display: cannot open display " +
                      (display.empty() ? std::string("(DISPLAY is not set)") : "\"" + display + "\"") +
                      "\n");
        EXPECT_EQ(explorer.stdoutText(), "");
    }
}

// The inks the tests look for, as the drawing model styles them: the house inside the
// view volume, its faint pieces outside, and the canonical volume.
enum class Colour { White, Red, Blue, FaintRed, FaintBlue, Purple, Other };

Colour colourOf(uint32_t rgb)
{
    const int r = rgb >> 16 & 0xff, g = rgb >> 8 & 0xff, b = rgb & 0xff;
    if (r > 240 && g > 240 && b > 240) return Colour::White;
    const std::pair<Ink, Colour> INKS[] = {{Ink::HouseNear, Colour::Red},
                                           {Ink::HouseFar, Colour::Blue},
                                           {Ink::HouseNearOutside, Colour::FaintRed},
                                           {Ink::HouseFarOutside, Colour::FaintBlue},
                                           {Ink::Canonical, Colour::Purple}};
    for (const auto& [ink, colour] : INKS) {
        const InkStyle style = inkStyle(ink);
        if (std::abs(r - 255 * style.r) < 30 && std::abs(g - 255 * style.g) < 30 &&
            std::abs(b - 255 * style.b) < 30) {
            return colour;
        }
    }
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

// The top of the text band: its light grey background begins there, at the left edge, below
// the panes' white.
int bandTop(const Picture& p)
{
    for (int y = 0; y < p.height; ++y) {
        const uint32_t rgb = p.at(1, y);
        const int r = rgb >> 16 & 0xff, g = rgb >> 8 & 0xff, b = rgb & 0xff;
        if (r == g && g == b && r > 200 && r < 250) return y;
    }
    return p.height;
}

TEST(Explorer, IllPosedViewsAreWarnedInRedAndTheKeysKeepWorking)
{
    ExplorerWindow explorer;
    ASSERT_EQ(explorer.start({}, "built-in"), "");
    ASSERT_TRUE(explorer.stdoutBecomes(reportsFor({})));
    const auto [width, height] = explorer.session.client.size(explorer.session.window);
    ASSERT_EQ(width, 1200);
    ASSERT_EQ(height, 800);
    Picture picture = explorer.session.client.capture(explorer.session.window);
    EXPECT_EQ(countColour(picture, Colour::Red, 0, bandTop(picture), width, height), 0)
        << "a well-posed view is not warned";
    // vup (1, 0, 1) is parallel to vpn.
    explorer.press(repeatKeys("<Tab>", 6) + "1<Enter><Tab>0<Enter><Tab>1<Enter>");
    ASSERT_TRUE(explorer.stderrBecomes("vup.x = 1\nvup.y = 0\nvup.z = 1\n"));
    EXPECT_TRUE(waitUntil(
        [&] {
            picture = explorer.session.client.capture(explorer.session.window);
            return countColour(picture, Colour::Red, 0, bandTop(picture), width, height) > 50;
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

struct Box {
    int left, top, right, bottom;  // pixels, right and bottom excluded
};

// The smallest box around the pixels of colour within the box; empty (right <= left) if none.
Box boxOf(const Picture& p, Colour colour, Box within)
{
    Box found{within.right, within.bottom, within.left, within.top};
    for (int y = within.top; y < within.bottom; ++y) {
        for (int x = within.left; x < within.right; ++x) {
            if (colourOf(p.at(x, y)) != colour) continue;
            found = {std::min(found.left, x), std::min(found.top, y), std::max(found.right, x + 1),
                     std::max(found.bottom, y + 1)};
        }
    }
    return found;
}

bool colourNear(const Picture& p, double x, double y, int radius, Colour colour)
{
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = static_cast<int>(std::lround(x)) + dx, py = static_cast<int>(std::lround(y)) + dy;
            if (px >= 0 && py >= 0 && px < p.width && py < p.height && colourOf(p.at(px, py)) == colour) {
                return true;
            }
        }
    }
    return false;
}

// The orbit camera's parallel projection, worked out from its description: yaw about the
// y axis bringing +x towards the viewer, then pitch about the camera's x axis bringing +y
// towards the viewer; the picture's x to the right and y down.
std::pair<double, double> orbitProjection(double yawDegrees, double pitchDegrees, double x,
                                          double y, double z)
{
    const double yaw = yawDegrees * M_PI / 180, pitch = pitchDegrees * M_PI / 180;
    const double turnedX = x * std::cos(yaw) - z * std::sin(yaw);
    const double towardsViewer = x * std::sin(yaw) + z * std::cos(yaw);
    const double turnedY = y * std::cos(pitch) - towardsViewer * std::sin(pitch);
    return {turnedX, -turnedY};
}

// Whether the canonical volume's eight corners (x, y in [-1, 1], z in [0, -1]) are drawn in
// the right pane where the camera puts them, up to the pane's scale and centring, which
// are read from the purple lines' extent; what is wrong otherwise.
std::string canonicalCornersProblems(const Picture& picture, double yaw, double pitch, Box pane)
{
    const Box purple = boxOf(picture, Colour::Purple, pane);
    if (purple.right - purple.left < 50) return "no canonical volume in the right pane";
    std::vector<std::pair<double, double>> corners;
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (int i = 0; i < 8; ++i) {
        const auto c = orbitProjection(yaw, pitch, i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? -1 : 0);
        corners.push_back(c);
        left = std::min(left, c.first);
        right = std::max(right, c.first);
        top = std::min(top, c.second);
        bottom = std::max(bottom, c.second);
    }
    // Pixel centres: the purple box spans from the first to the last lit pixel.
    const double scale = (purple.right - 1 - purple.left) / (right - left);
    const double heightScale = (purple.bottom - 1 - purple.top) / (bottom - top);
    std::ostringstream problems;
    if (std::abs(scale - heightScale) > 0.03 * scale) {
        problems << "the purple lines are " << scale << " px a unit across but " << heightScale
                 << " down: not this camera's picture\n";
    }
    for (size_t i = 0; i < corners.size(); ++i) {
        const double x = purple.left + scale * (corners[i].first - left);
        const double y = purple.top + scale * (corners[i].second - top);
        if (!colourNear(picture, x, y, 3, Colour::Purple)) {
            problems << "corner " << i << " not drawn near (" << x << ", " << y << ")\n";
        }
    }
    return problems.str();
}

// The textbook method's last stage lands the view volume on the canonical one: its corners
// in the right pane where the camera puts them; the house red and blue in both panes; and
// seen from the side, the faint piece of the house in front of the front plane z = 0.
TEST(Explorer, DrawsTheCanonicalVolumeAndTheHouseThroughTheCamera)
{
    ExplorerWindow explorer;
    ASSERT_EQ(explorer.start({"--method", "textbook"}, "built-in"), "");
    ASSERT_TRUE(explorer.stdoutBecomes(reportsFor({"--method", "textbook"})));
    Box leftPane{}, rightPane{};
    Picture picture;
    std::string problems;
    const auto settles = [&](double yaw, double pitch) {
        return waitUntil(
            [&] {
                picture = explorer.session.client.capture(explorer.session.window);
                if (picture.width != 1200) return false;
                // Below the panes' captions, above the band.
                leftPane = {0, 25, 600, bandTop(picture)};
                rightPane = {600, 25, 1200, bandTop(picture)};
                problems = canonicalCornersProblems(picture, yaw, pitch, rightPane);
                return problems.empty();
            },
            10s);
    };
    EXPECT_TRUE(settles(30, 20)) << problems;
    for (Box pane : {leftPane, rightPane}) {
        EXPECT_GT(countColour(picture, Colour::Red, pane.left, pane.top, pane.right, pane.bottom), 100);
        EXPECT_GT(countColour(picture, Colour::Blue, pane.left, pane.top, pane.right, pane.bottom), 50);
    }
    // Half a degree a pixel: 120 pixels left turn yaw from 30 to 90 degrees, 40 up take pitch
    // from 20 to 0. Seen along -x, z runs to the left and the front plane is the box's left edge.
    explorer.input.drag(explorer.session.window, 900, 300, 780, 260, 8);
    explorer.input.sync();
    EXPECT_TRUE(settles(90, 0)) << problems;
    const Box purple = boxOf(picture, Colour::Purple, rightPane);
    const Box inFront{rightPane.left, purple.top, purple.left - 2, purple.bottom};
    EXPECT_GT(countColour(picture, Colour::FaintRed, inFront.left, inFront.top, inFront.right,
                          inFront.bottom) +
                  countColour(picture, Colour::FaintBlue, inFront.left, inFront.top, inFront.right,
                              inFront.bottom),
              5)
        << "no faint piece of the house in front of the front plane";
    EXPECT_EQ(explorer.session.viewer->stderrText(), "") << "turning the camera changes no view";
}

// Space plays the morph into the shown stage over one second: pictures between the two
// stages, then the stage itself again; nothing printed.
TEST(Explorer, SpacePlaysTheMorphIntoTheShownStage)
{
    ExplorerWindow explorer;
    ASSERT_EQ(explorer.start({"--method", "textbook"}, "built-in"), "");
    ASSERT_TRUE(explorer.stdoutBecomes(reportsFor({"--method", "textbook"})));
    Picture before;
    ASSERT_TRUE(waitUntil(
        [&] {
            before = explorer.session.client.capture(explorer.session.window);
            return countColour(before, Colour::Purple, 600, 25, 1200, bandTop(before)) > 200;
        },
        10s));
    const auto differs = [](const Picture& a, const Picture& b) {
        if (a.width != b.width || a.height != b.height) return true;
        return a.rgb != b.rgb;
    };
    // A loaded machine may draw no frame within the second; the morph is played again then.
    bool between = false;
    for (int attempt = 0; attempt < 3 && !between; ++attempt) {
        explorer.press(" ");
        between = waitUntil(
            [&] { return differs(explorer.session.client.capture(explorer.session.window), before); },
            900ms);
    }
    EXPECT_TRUE(between) << "no picture between the stages";
    EXPECT_TRUE(waitUntil(
        [&] { return !differs(explorer.session.client.capture(explorer.session.window), before); },
        10s))
        << "the morph does not end on the stage";
    EXPECT_EQ(explorer.session.viewer->stdoutText(), reportsFor({"--method", "textbook"}));
    EXPECT_EQ(explorer.session.viewer->stderrText(), "");
}

// A seeded storm of 2,000 keys, drags and wheel notches, many of them making the view ill-posed
// (zeros typed into any number, prp.n onto the back plane): the explorer takes every key as
// its state machine says, stays alive, its memory stays flat, and it still writes the view
// it shows.
TEST(Explorer, WeathersAStormOfKeysAndDrags)
{
    ExplorerWindow explorer;
    ASSERT_EQ(explorer.start({}, "built-in"), "");
    ASSERT_TRUE(explorer.stdoutBecomes(reportsFor({})));
    const std::vector<std::string> KEYS = {
        "<Tab>", "]",  "[",  "<Up>", "<Down>", "<S-Up>", "<S-Down>", "<Left>", "<Right>", " ",
        "k",     "m",  "r",  "o",    "0",      "1",      "5",        "-",      ".",       "e",
        "<Enter>", "<BS>", "0<Enter>", "0<Enter>", "-30<Enter>", "1e30<Enter>", "w"};
    std::mt19937 random(20261215);
    ExplorerState mirror = startExplorer(HOUSE_VIEW, 3, NormalizationMethod::Documented);
    std::string changes;
    int viewChanges = 0, illPosed = 0;
    long firstHalfKiB = 0;
    const auto settle = [&] {
        EXPECT_TRUE(explorer.stderrBecomes(changes));
        explorer.session.waitForQuiet();
    };
    // The renderer compiles and keeps a variant of its pipeline for each new combination of
    // state it meets, up to a bound; a warm-up of 500 more events meets them before the
    // 2,000 whose halves are compared.
    constexpr int WARM_UP = 500, STORM = 2000;
    for (int event = 0; event < WARM_UP + STORM; ++event) {
        const unsigned kind = random() % 20;
        if (kind < 3) {
            const int x = static_cast<int>(random() % 1200), y = static_cast<int>(random() % 600);
            explorer.input.drag(explorer.session.window, x, y, x + static_cast<int>(random() % 400) - 200,
                                y + static_cast<int>(random() % 400) - 200, 4);
        } else if (kind < 4) {
            explorer.input.wheel(explorer.session.window, 600, 300, random() % 2 == 0);
        } else {
            // Esc only while typing: otherwise it quits.
            const std::string keys = mirror.typing && random() % 8 == 0
                                         ? "<Esc>" : KEYS[random() % KEYS.size()];
            for (const KeyPress& key : keysOf(keys)) {
                const KeyOutcome out = pressKey(mirror, key, 0);
                mirror = out.state;
                if (!out.change.empty()) changes += out.change + "\n";
                if (out.viewChanged) {
                    ViewNormalization n;
                    buildNormalization(mirror.view, mirror.kind, mirror.method, n);
                    illPosed += !viewWarnings(mirror.view, mirror.kind, mirror.method, n).empty();
                    ++viewChanges;
                }
                if (out.action == ExplorerAction::WriteView) changes += "wrote built-in-explored.view\n";
            }
            explorer.press(keys);
        }
        if (event == WARM_UP + STORM / 2 - 1) {
            settle();
            firstHalfKiB = explorer.session.viewer->residentKiB();
        }
    }
    settle();
    EXPECT_GT(viewChanges, 300);
    EXPECT_GT(illPosed, 50) << "of " << viewChanges << " views";
    ASSERT_TRUE(explorer.session.viewer->running());
    const long secondHalfKiB = explorer.session.viewer->residentKiB();
    std::printf("resident memory: %ld KiB after the first half, %ld KiB after the second\n",
                firstHalfKiB, secondHalfKiB);
    // The second half reuses what the first allocated: a leak of 4 KiB an event would show
    // as 4,000 KiB. The software renderer now and then keeps one more buffer of a frame's
    // size (1200 x 800 x 4 bytes, 3,750 KiB), so that much is allowed. Under
    // AddressSanitizer freed memory waits in quarantine instead of being reused, so only the
    // plain build can tell.
    if (!SANITIZED) {
        EXPECT_LE(secondHalfKiB - firstHalfKiB, 4000);
    }

    // Still answering: it writes the view it shows, and that view's reports are the last
    // ones it printed.
    explorer.press(mirror.typing ? "<Esc>w" : "w");
    changes += "wrote built-in-explored.view\n";
    ASSERT_TRUE(explorer.stderrBecomes(changes));
    const std::string written = explorer.folder.path() + "/built-in-explored.view";
    EXPECT_EQ(fileText(written), viewFileText(writtenView(mirror.view), mirror.kind, mirror.method,
                                              "view-steps explorer: built-in, as explored"));
    const CommandResult last = viewSteps({written});
    ASSERT_EQ(last.exitStatus, 0) << last.err;
    const std::string out = explorer.session.viewer->stdoutText();
    ASSERT_GE(out.size(), last.out.size());
    EXPECT_EQ(out.substr(out.size() - last.out.size()), last.out);
}

}  // namespace

namespace {

size_t countOf(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

// The box around the selected number's blue, (0, 77, 230), in the band.
Box selectedBox(const Picture& p)
{
    Box found{p.width, p.height, 0, 0};
    for (int y = bandTop(p); y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint32_t rgb = p.at(x, y);
            const int r = rgb >> 16 & 0xff, g = rgb >> 8 & 0xff, b = rgb & 0xff;
            if (r > 30 || g < 60 || g > 95 || b < 210) continue;
            found = {std::min(found.left, x), std::min(found.top, y), std::max(found.right, x + 1),
                     std::max(found.bottom, y + 1)};
        }
    }
    return found;
}

}  // namespace

TEST(Explorer, TheSelectedNumberStaysInTheWindowAtEverySize)
{
    // Six decimals in every number: the band's line of numbers is then some 230 characters,
    // wrapped at the window's width in whole groups. The selected back, typed and then set,
    // is drawn wholly inside the window; the band keeps its height through Left, Right and m.
    const char* const values[] = {"16.123456", "0.123456",   "54.123456", "1.123456",  "0.000001",
                                  "1.123456",  "0.000001",   "1.123456",  "0.000001",  "0.123456",
                                  "25.123456", "28.123456",  "-20.123456", "20.123456", "-5.123456",
                                  "35.123456", "-1.123456"};
    for (const auto& [width, height] : {std::pair{800, 600}, std::pair{1200, 800}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ExplorerWindow explorer;
        ASSERT_EQ(explorer.start({}, "built-in"), "");
        ASSERT_TRUE(explorer.stdoutBecomes(reportsFor({})));
        if (width != 1200) {
            explorer.session.client.resize(explorer.session.window, width, height);
            ASSERT_TRUE(explorer.session.client.waitForGeometry(explorer.session.window, 0, 0, width, height, 10s));
        }
        std::string keys;
        for (const char* v : values) keys += std::string(v) + "<Enter><Tab>";
        explorer.press(keys + "-30.123456");
        ASSERT_TRUE(waitUntil([&] { return countOf(explorer.session.viewer->stderrText(), "\n") == 17; }, 20s))
            << explorer.session.viewer->stderrText();
        // While typing: "[-30.123456_]", twelve characters of 9 pixels.
        Picture picture;
        Box box{};
        EXPECT_TRUE(waitUntil(
            [&] {
                picture = explorer.session.client.capture(explorer.session.window);
                box = selectedBox(picture);
                return box.right - box.left >= 11 * 9;
            },
            10s))
            << "typed back is " << box.right - box.left << " pixels wide";
        EXPECT_GE(box.left, 0);
        EXPECT_LE(box.right, width);
        EXPECT_LE(box.bottom, height);
        explorer.press("<Enter>");
        ASSERT_TRUE(waitUntil([&] { return countOf(explorer.session.viewer->stderrText(), "\n") == 18; }, 20s));
        EXPECT_NE(explorer.session.viewer->stderrText().find("back = -30.1234"), std::string::npos);
        // Set: "[-30.123456]", eleven characters.
        EXPECT_TRUE(waitUntil(
            [&] {
                picture = explorer.session.client.capture(explorer.session.window);
                box = selectedBox(picture);
                return box.right - box.left >= 10 * 9 && box.right - box.left < 12 * 9;
            },
            10s))
            << "back is " << box.right - box.left << " pixels wide";
        EXPECT_LE(box.right, width);
        const int top = bandTop(picture);
        EXPECT_GT(top, height / 3) << "the panes keep most of the window";

        // Left, Right and m: the band's top stays where it is. Stage 0 (the world) has no
        // matrix rows; the other method another verdict.
        // Each key that changes the stage or the method changes the picture: wait for the new
        // one, the same in two captures in a row; Left at the world changes nothing.
        int stage = stageCount(startExplorer(HOUSE_VIEW, PROJ_PERSPECTIVE_TO_PARALLEL,
                                             NormalizationMethod::Documented)) - 1;
        for (const char* key : {"<Left>", "<Left>", "<Left>", "<Left>", "<Left>", "<Left>", "<Left>",
                                "<Right>", "m", "m"}) {
            const std::string out = explorer.session.viewer->stdoutText();
            const int before = stage;
            if (std::string(key) == "<Left>") stage = std::max(0, stage - 1);
            if (std::string(key) == "<Right>") ++stage;
            const bool changes = stage != before || std::string(key) == "m";
            const Picture shown = explorer.session.client.capture(explorer.session.window);
            explorer.press(key);
            if (std::string(key) == "m") {
                ASSERT_TRUE(waitUntil([&] { return explorer.session.viewer->stdoutSize() > out.size(); }, 10s));
            }
            if (changes) {
                Picture last = shown;
                ASSERT_TRUE(waitUntil(
                    [&] {
                        picture = explorer.session.client.capture(explorer.session.window);
                        const bool settled = picture.rgb == last.rgb && picture.rgb != shown.rgb;
                        last = picture;
                        return settled;
                    },
                    10s))
                    << "no new picture after " << key;
            } else {
                picture = explorer.session.client.capture(explorer.session.window);
            }
            EXPECT_EQ(bandTop(picture), top) << "after " << key;
            box = selectedBox(picture);
            EXPECT_LE(box.right, width) << "after " << key;
            EXPECT_GT(box.right - box.left, 9 * 9) << "after " << key;
        }
    }
}
