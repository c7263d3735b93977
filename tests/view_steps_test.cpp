// view-steps as a user meets it: the bytes it prints for views from files, flags and
// standard input, its errors and warnings, and the textbook method's canonical volumes.
#include "run_command.h"

#include "option_table.h"
#include "test_files.h"

#include "expected_reports.h"
#include "report_shape.h"
#include "viewfile.h"
#include "viewing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

const std::string EXAMPLES = EXAMPLES_DIR;

// What computeViewTransform prints for a view and kind.
std::string documentedReports(const ViewSpec& view, ProjectionKind kind)
{
    testing::internal::CaptureStdout();
    GlMatrix out;
    computeViewTransform(view, kind, out);
    return testing::internal::GetCapturedStdout();
}

// A float written so that it reads back as the same float.
std::string exactText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::vector<std::string> viewFlags(const ViewSpec& v)
{
    auto list = [](std::initializer_list<float> values) {
        std::string text;
        for (float value : values) text += (text.empty() ? "" : ",") + exactText(value);
        return text;
    };
    return {"--vrp=" + list({v.vrp.x, v.vrp.y, v.vrp.z}),
            "--vpn=" + list({v.vpn.x, v.vpn.y, v.vpn.z}),
            "--vup=" + list({v.vup.x, v.vup.y, v.vup.z}),
            "--prp=" + list({v.prp.x, v.prp.y, v.prp.z}),
            "--window=" + list({v.window.umin, v.window.umax, v.window.vmin, v.window.vmax}),
            "--front=" + exactText(v.front),
            "--back=" + exactText(v.back)};
}

const ViewSpec HOUSE = {{16, 0, 54}, {1, 0, 1}, {0, 1, 0}, {0, 25, 28.2f},
                        {-20, 20, -5, 35}, -1, -30};

TEST(ViewSteps, PrintsWhatOneRedrawOfHouseViewerPrints)
{
    const std::string redraw = reportsText(HOUSE_KIND3);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {EXAMPLES + "/house.view"}, {"-"}}) {
        CommandResult r = viewSteps(args, fileText(EXAMPLES + "/house.view"));
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, redraw) << (args.empty() ? "built-in" : args[0]);
        EXPECT_EQ(r.err, "");
    }
}

TEST(ViewSteps, PrintsTheBytesOfComputeViewTransformForEveryKind)
{
    // The example views as the test reads them, and a few arbitrary ones given by flags.
    struct Case {
        std::string name;
        ViewSpec view;
        std::vector<std::string> args;
    };
    std::vector<Case> cases = {
        {"house", HOUSE, {EXAMPLES + "/house.view"}},
        {"front", {{8, 8, 54}, {0, 0, 1}, {0, 1, 0}, {0, 0, 50}, {-10, 10, -10, 10}, 10, -30},
         {EXAMPLES + "/front.view"}},
        {"oblique", {{0, 0, 54}, {0, 0, 1}, {0, 1, 0}, {-10, -10, 24}, {-14, 18, -14, 18}, 1, -26},
         {EXAMPLES + "/oblique.view"}},
        {"above", {{8, 16, 42}, {0, 1, 0}, {0, 0, -1}, {0, 0, 40}, {-12, 12, -16, 16}, 1, -20},
         {EXAMPLES + "/above.view"}},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-60.0f, 60.0f);
    for (int i = 0; i < 4; ++i) {
        ViewSpec v{{any(random), any(random), any(random)}, {any(random), any(random), any(random)},
                   {any(random), any(random), any(random)}, {any(random), any(random), any(random)},
                   {any(random), any(random), any(random), any(random)}, any(random), any(random)};
        cases.push_back({"generated " + std::to_string(i), v, viewFlags(v)});
    }
    for (const Case& c : cases) {
        for (ProjectionKind kind : {PROJ_PARALLEL, PROJ_PERSPECTIVE, PROJ_PERSPECTIVE_TO_PARALLEL}) {
            std::vector<std::string> args = c.args;
            args.push_back("--kind=" + std::to_string(kind));
            CommandResult r = viewSteps(args);
            EXPECT_EQ(r.exitStatus, 0) << c.name << " kind " << kind << ": " << r.err;
            EXPECT_EQ(r.out, documentedReports(c.view, kind)) << c.name << " kind " << kind;
        }
    }
}

// The sixteen numbers of the "Transformacion Total" report in out, row by row.
std::vector<double> totalOf(const std::string& out)
{
    std::vector<double> values;
    const size_t at = out.find("Transformacion Total \n");
    if (at == std::string::npos) return values;
    std::istringstream rows(out.substr(out.find("\n\n", at) + 2));
    double value;
    while (values.size() < 16 && rows >> value) values.push_back(value);
    return values;
}

TEST(ViewSteps, TotalsWorkedOutByHandBeyondTheHouse)
{
    // The textbook method's total, worked out here in double from the view's numbers.
    // oblique.view, kind 1: R = I (vpn = z, vup = y); T1 moves vrp (0, 0, 54) to the origin;
    // DOP = CW - prp = (2, 2, 0) - (-10, -10, 24) = (12, 12, -24), so the shear adds
    // -DOP.x/DOP.z = 0.5 of n to u and to v; then CW and the front plane (n = 1) go to the
    // origin and the window's 32 x 32 and the depth 1 - (-26) = 27 are scaled to 2, 2, 1.
    const double sx = 2.0 / 32, sz = 1.0 / 27;
    const std::vector<double> oblique = {sx, 0, 0.5 * sx, sx * (-0.5 * 54 - 2),
                                         0, sx, 0.5 * sx, sx * (-0.5 * 54 - 2),
                                         0, 0, sz, sz * (-54 - 1),
                                         0, 0, 0, 1};
    // above.view, kind 2: vpn = y, vup = -z, so u = x - 8, v = 42 - z, n = y - 16. prp =
    // (0, 0, 40) on the window's centre line: no shear. With vrp' = -prp.n = -40 and
    // vrp' + back = -60: sx = 2·vrp'/(24·(vrp' + back)) = 1/18, sy = 2·vrp'/(32·(vrp' + back))
    // = 1/24, sz = -1/(vrp' + back) = 1/60, applied to (u, v, n - 40).
    const std::vector<double> above2 = {1.0 / 18, 0, 0, -8.0 / 18,
                                        0, 0, -1.0 / 24, 42.0 / 24,
                                        0, 1.0 / 60, 0, -56.0 / 60,
                                        0, 0, 0, 1};
    // Kind 3 adds M with zmin = -(vrp' + front)/(vrp' + back) = -39/60: the z row becomes
    // (z - zmin)/(1 + zmin) of kind 2's z row, and w = -z.
    const double zmin = -39.0 / 60;
    std::vector<double> above3 = above2;
    for (int c = 0; c < 4; ++c) {
        above3[8 + c] = above2[8 + c] / (1 + zmin) + (c == 3 ? -zmin / (1 + zmin) : 0);
        above3[12 + c] = -above2[8 + c];
    }
    struct Case {
        std::vector<std::string> args;
        std::vector<double> total;
    } cases[] = {
        {{EXAMPLES + "/oblique.view", "--kind=1", "--method=textbook"}, oblique},
        {{EXAMPLES + "/above.view", "--kind=2", "--method=textbook"}, above2},
        {{EXAMPLES + "/above.view", "--kind=3", "--method=textbook"}, above3},
    };
    for (const Case& c : cases) {
        const CommandResult r = viewSteps(c.args);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const std::vector<double> printed = totalOf(r.out);
        ASSERT_EQ(printed.size(), 16u) << r.out;
        for (size_t i = 0; i < 16; ++i) {
            // Six decimals printed, from float: within a unit of the last digit.
            EXPECT_NEAR(printed[i], c.total[i], 1e-6) << c.args[0] << " " << c.args[1] << " element " << i;
        }
    }
}

TEST(ViewSteps, FlagsOverrideSingleFieldsAndKindsHaveNames)
{
    ViewSpec moved = HOUSE;
    moved.prp.z = 40.0f;
    moved.window.vmax = 30.5f;
    CommandResult r = viewSteps({EXAMPLES + "/house.view", "--prp", "0,25,40", "--window=-20,20,-5,30.5",
                                 "--kind", "perspective"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, documentedReports(moved, PROJ_PERSPECTIVE));
    // The file's own kind counts when no flag is given.
    r = viewSteps({EXAMPLES + "/front.view"});
    EXPECT_EQ(reportShapeProblem(r.out, PARALLEL_TITLES), "");
}

// A lone file name is the commonest run and is read without the option table: the same
// bytes, warnings, errors and status as the same file among options.
TEST(ViewSteps, ALoneFileIsReadAsAmongOptions)
{
    const std::string cases[] = {
        EXAMPLES + "/house.view",
        EXAMPLES + "/above.view",
        writeTempFile("lone-warned.view", "vrp 0 0 0\nvpn 0 0 1\nvup 0 0 1\nprp 0 0 5\n"
                                          "window -1 1 -1 1\nfront 1\nback -5\nkind 2\n"),
        writeTempFile("lone-bad.view", "vrp 16 0\nvpm 1 0 1\n"),
        "/no/such/file.view",
        "lone-relative.view",
    };
    for (const std::string& file : cases) {
        const CommandResult lone = viewSteps({file});
        const CommandResult among = viewSteps({file, "--format", "text"});
        EXPECT_EQ(lone.exitStatus, among.exitStatus) << file;
        EXPECT_EQ(lone.out, among.out) << file;
        EXPECT_EQ(lone.err, among.err) << file;
    }
    EXPECT_EQ(viewSteps({EXAMPLES + "/house.view"}).out, documentedReports(HOUSE, PROJ_PERSPECTIVE_TO_PARALLEL));
}

TEST(ViewFile, SuggestsTheNearestKey)
{
    const std::pair<const char*, const char*> cases[] = {
        {"vpr", "vrp"},   {"VRP", "vrp"},  {"windw", "window"}, {"frnot", "front"},
        {"bakc", "back"}, {"knid", "kind"}, {"vpm", "vpn"},       {"colour", ""},
        {"x", ""},        {"eye", ""}};
    for (const auto& [word, key] : cases) {
        EXPECT_EQ(nearestViewKey(word), key) << word;
    }
    // With vrp already given, "vpr" is more likely a slip for vpn, which is still missing;
    // with vpn given too, a missing key two slips away (prp) does not beat vrp.
    bool taken[KEY_COUNT] = {};
    taken[KEY_VRP] = true;
    EXPECT_EQ(nearestViewKey("vpr", taken), "vpn");
    taken[KEY_VPN] = true;
    EXPECT_EQ(nearestViewKey("vpr", taken), "vrp");
}

struct BadInput {
    std::string name;
    std::string file;  // contents; "" means no file argument
    std::vector<std::string> args;
    std::string err;
};

TEST(ViewSteps, BadInputIsAnErrorWithNothingOnStdout)
{
    const std::string good = fileText(EXAMPLES + "/house.view");
    const std::string tail = "front -1\nback -30\n";
    const std::string head = "vrp 16 0 54\nvpn 1 0 1\nvup 0 1 0\nprp 0 25 28.2\nwindow -20 20 -5 35\n";
    const BadInput cases[] = {
        {"unknown key", "vpr 16 0 54\nvpn 1 0 1\nvup 0 1 0\nprp 0 25 28.2\nwindow -20 20 -5 35\n" + tail, {},
         "F:1: unknown key \"vpr\", did you mean vrp?\nF: missing vrp (a view gives vrp, vpn, "
         "vup, prp, window, front and back)\n"},
        {"every error at once",
         "# comment only\nvrp 16 0\nvpn 1 0 1 # fine\nvpn 1 0 1\nvup 0 one 0\nprp 0 25 1e40\n"
         "window -20 20 -5 nan\nfront -1\nkind 4\nkind 3\n",
         {},
         "F:2: vrp takes 3 numbers, found 2\nF:4: vpn given again (first on line 3)\n"
         "F:5: vup: \"one\" is not a number\n"
         "F:6: prp: \"1e40\" is out of the float range (magnitudes from 1.4e-45 to 3.4e38)\n"
         "F:7: window: \"nan\" is not a finite number\n"
         "F:9: unknown kind \"4\", use 1, 2, 3, parallel, perspective or perspective-to-parallel\n"
         "F:10: kind given again (first on line 9)\nF: missing back (a view gives vrp, vpn, vup, "
         "prp, window, front and back)\n"},
        {"empty file", "  \n# nothing\n\n", {}, "F: empty, no settings in it\n"},
        {"binary file", std::string("vrp 1 2 3\n\0\x01", 12), {},
         "F: a binary file, not a view file (byte 0x00 at offset 10)\n"},
        {"missing keys", "vpn 1 0 1\nkind 1\n", {},
         "F: missing vrp, vup, prp, window, front and back (a view gives vrp, vpn, vup, prp, "
         "window, front and back)\n"},
        {"kind takes one value", head + tail + "kind 1 2\n", {}, "F:8: kind takes 1 value, found 2\n"},
        {"unknown method", head + tail + "method foley\n", {},
         "F:8: unknown method \"foley\", use documented or textbook\n"},
        {"flags complete only the keys they give", head + "back -30\n", {"--back=-20"},
         "F: missing front (a view gives vrp, vpn, vup, prp, window, front and back)\n"},
        {"bad kind flag", "", {"--kind", "4"},
         "--kind: unknown kind \"4\", use 1, 2, 3, parallel, perspective or perspective-to-parallel\n"},
        {"bad method", "", {"--method", "foley"}, "--method: unknown method \"foley\", use documented or textbook\n"},
        {"short vector flag", "", {"--vrp", "1,2"}, "--vrp: takes 3 comma-separated numbers, found 2\n"},
        {"bad number flags", "", {"--front", "x", "--window=1,2,3,1e99"},
         "--window: \"1e99\" is out of the float range (magnitudes from 1.4e-45 to 3.4e38)\n"
         "--front: \"x\" is not a number\n"},
        {"file error and flag error together", head + tail + "kind 9\n", {"--back=b"},
         "F:8: unknown kind \"9\", use 1, 2, 3, parallel, perspective or perspective-to-parallel\n"
         "--back: \"b\" is not a number\n"},
        {"unknown option", "", {"--colour"},
         "view-steps: --colour: unknown option\n"
         "Run view-steps --help for the options.\n"},
        {"a key that is not UTF-8, and a long one", "vr\xff 1 2 3\n" + std::string(70, 'k') + " 1\n" + head + tail, {},
         "F:1: unknown key \"vr\\xff\", did you mean vrp?\n"
         "F:2: unknown key \"" + std::string(60, 'k') + "\"...\n"},
        {"control bytes in a flag", "", {"--kind", "\x1b[31mred\xc2\x9b"},
         "--kind: unknown kind \"\\x1b[31mred\\xc2\\x9b\", use 1, 2, 3, parallel, perspective or "
         "perspective-to-parallel\n"},
        {"a file name with a newline", "", {"/nonexistent/a\nb.view"},
         "/nonexistent/a\\x0ab.view: cannot open: No such file or directory\n"},
        {"an unknown option with an escape in it", "", {"--colour\x1b[0m"},
         "view-steps: --colour\\x1b[0m: unknown option\n"
         "Run view-steps --help for the options.\n"},
        {"missing file", "", {"/nonexistent/house.view"},
         "/nonexistent/house.view: cannot open: No such file or directory\n"},
        {"folder as file", "", {"/"}, "/: cannot read: Is a directory\n"},
    };
    const std::string path = testing::TempDir() + "bad.view";
    for (const BadInput& c : cases) {
        std::vector<std::string> args = c.args;
        std::string expected = c.err;
        if (!c.file.empty()) {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(c.file.data(), 1, c.file.size(), f);
            std::fclose(f);
            args.insert(args.begin(), path);
            for (size_t at = 0; (at = expected.find("F:", at)) != std::string::npos;) {
                expected.replace(at, 1, path);
                at += path.size();
            }
        }
        CommandResult r = viewSteps(args);
        EXPECT_EQ(r.exitStatus, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, expected) << c.name;
    }
    // Every mode that works on the view stops at its errors, before its own work: no
    // answers read, no display looked for, no sheet written.
    const std::string sheet = testing::TempDir() + "bad-view-sheet.png";
    std::remove(sheet.c_str());
    const std::vector<std::string> modes[] = {
        {}, {"--explain"}, {"--format", "json"}, {"--format", "latex"}, {"--check", "/nonexistent"},
        {"--show"}, {"--explore"}, {"--stages", sheet}, {"--show", "--stages", sheet},
    };
    for (const std::vector<std::string>& mode : modes) {
        std::vector<std::string> args = {"--vrp", "1,2"};
        args.insert(args.end(), mode.begin(), mode.end());
        CommandResult r = viewSteps(args);
        const std::string shown = mode.empty() ? "the reports" : mode[0];
        EXPECT_EQ(r.exitStatus, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err, "--vrp: takes 3 comma-separated numbers, found 2\n") << shown;
        EXPECT_FALSE(std::ifstream(sheet).good()) << shown;
    }
    // Standard input is named as such.
    CommandResult r = viewSteps({"-"}, "vrp 1 2 3\n");
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, "stdin: missing vpn, vup, prp, window, front and back (a view gives vrp, "
                     "vpn, vup, prp, window, front and back)\n");
}

TEST(ViewSteps, IllPosedViewsWarnOnceAndStillPrint)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"vpn zero", {"--vpn=0,0,0"},
         "warning: vpn is zero: R has no n axis, and rows u, v and n of R are zero\n"},
        {"vup parallel", {"--vup=2,0,2"},
         "warning: vup is parallel to vpn: vup x vpn = 0, so rows u and v of R are zero\n"},
        {"vup zero", {"--vup=0,0,0"},
         "warning: vup is zero: vup x vpn = 0, so rows u and v of R are zero\n"},
        {"empty window", {"--window=3,3,-5,35"},
         "warning: the window is empty, umax = umin: the scale of x divides by umax - umin = 0\n"},
        {"front = back, parallel", {"--front=-30", "--kind=1"},
         "warning: front = back: Spar's depth scale 1/(front - back) divides by 0\n"},
        {"front = back, textbook M", {"--front=-30", "--method=textbook"},
         "warning: front = back: zmin = -1, and M divides by 1 + zmin = 0\n"},
        {"front behind back", {"--front=-40"},
         "warning: front is behind back (front < back): the view volume is turned inside out "
         "and depth comes out reversed\n"},
        {"prp.z = 0, parallel", {"--prp=0,25,0", "--kind=parallel"},
         "warning: prp.z = 0, so DOP.z = 0: the shear divides by DOP.z\n"},
        {"vrp.z = 0, documented", {"--vrp=16,0,0"},
         "warning: vrp.z = 0: the documented method cannot compute this view, as its perspective "
         "shear divides by vrp.z; --method textbook computes it\n"},
        {"back = prp.z", {"--prp=0,25,-30"},
         "warning: back = prp.z, so d = back - prp.z = 0: S divides by d\n"},
        {"eye inside the volume", {"--prp=0,25,-10"},
         "warning: the centre of projection lies between front and back: part of the view "
         "volume is behind it, where w changes sign\n"},
        // vpn (1e20, 0, 1e20): its squared length, 2e40, is infinite in float, so n = vpn/inf
        // = 0; vup x vpn = (1e20, 0, -1e20) overflows the same way.
        {"vpn too large", {"--vpn=1e20,0,1e20"},
         "warning: vpn is too large for float: its squared length overflows, so R is not "
         "orthonormal (rows of length 0.000000, 0.000000, 0.000000)\n"},
        // 2e-60 is 0 in float: vpn is divided by 1 and stays 1e-30 long.
        {"vpn too small", {"--vpn=1e-30,0,1e-30"},
         "warning: vpn is too small for float: its squared length underflows, so R is not "
         "orthonormal (rows of length 0.000000, 0.000000, 0.000000)\n"},
        // 2e-40 is subnormal, with too few digits: n comes out 0.707109 long in each of x, z.
        {"vpn small enough to lose digits", {"--vpn=1e-20,0,1e-20"},
         "warning: vpn is too small for float: its squared length underflows, so R is not "
         "orthonormal (rows of length 1.000003, 1.000000, 1.000003)\n"},
        {"vup too large", {"--vup=0,1e30,0"},
         "warning: vup is too large for float: its squared length overflows, so R is not "
         "orthonormal (rows of length 0.000000, 0.000000, 1.000000)\n"},
        {"mirrored window", {"--window=20,-20,-5,35"},
         "warning: umin > umax: the picture comes out mirrored left to right\n"},
        {"upside-down window", {"--window=-20,20,35,-5"},
         "warning: vmin > vmax: the picture comes out upside down\n"},
        {"window beyond float", {"--window=-3e38,3e38,-5,35"},
         "warning: the window is too large for float: umax - umin or umax + umin overflows, "
         "and the scale or the centre comes out 0 or infinite\n"},
        {"eye on the front plane", {"--prp=0,25,-1"},
         "warning: the centre of projection is on the front plane (prp.z = front): the front "
         "of the view volume shrinks to a point\n"},
        {"eye behind the back plane", {"--prp=0,25,-40"},
         "warning: the centre of projection is behind the back plane (prp.z < back): the "
         "view volume lies behind it, and depth comes out reversed\n"},
        {"depth beyond float, parallel", {"--front=1e38", "--back=-3e38", "--kind=1"},
         "warning: front - back overflows the float range: Spar's depth scale comes out 0\n"},
        {"d beyond float", {"--back=-3e38", "--prp=0,25,3e38"},
         "warning: d = back - prp.z overflows the float range: S's scales come out 0\n"},
        // 0.707107 * 3e38 + 0.707107 * 3e38 overflows in R·T1.
        {"total beyond float", {"--vrp=3e38,0,3e38"},
         "warning: the numbers overflow the float range: the total has values that are not "
         "finite\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = viewSteps(c.args);
        EXPECT_EQ(r.exitStatus, 0) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_NE(r.out.find("Transformacion Total \n"), std::string::npos) << c.name;
        // --explain's verdict never says that a view lands while it warns, in either method.
        for (const char* method : {"--method=documented", "--method=textbook"}) {
            std::vector<std::string> args = c.args;
            if (std::find(args.begin(), args.end(), "--method=textbook") == args.end()) {
                args.push_back(method);
            }
            args.push_back("--explain");
            const CommandResult explained = viewSteps(args);
            const std::string& out = explained.out;
            ASSERT_GT(out.size(), 2u) << c.name << " " << method << ": " << explained.err;
            const size_t last = out.rfind('\n', out.size() - 2);
            // Every case warns in both methods, but for the documented shear's vrp.z = 0,
            // which the textbook's shear does not use: that view lands.
            const bool lands = c.name == "vrp.z = 0, documented" &&
                               std::string(method) == "--method=textbook";
            EXPECT_EQ(explained.err.empty(), lands) << c.name << " " << method << ": " << explained.err;
            EXPECT_EQ(out.compare(last + 1, lands ? 9 : 17, lands ? "Lands on " : "Does not land on "), 0)
                << c.name << " " << method << ": " << out.substr(last + 1);
        }
    }
    // The textbook shear does not use vrp.z, so a view it handles draws no warning there.
    CommandResult r = viewSteps({"--vrp=16,0,0", "--method=textbook"});
    EXPECT_EQ(r.err, "");
    // Several problems at once: each said once, the non-finite values printed as computed.
    r = viewSteps({"--vpn=0,0,0", "--window=1,1,2,2", "--front=-30", "--kind=1", "--prp=0,0,0"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err,
              "warning: vpn is zero: R has no n axis, and rows u, v and n of R are zero\n"
              "warning: the window is empty, umax = umin: the scale of x divides by umax - umin = 0\n"
              "warning: the window is empty, vmax = vmin: the scale of y divides by vmax - vmin = 0\n"
              "warning: front = back: Spar's depth scale 1/(front - back) divides by 0\n"
              "warning: prp.z = 0, so DOP.z = 0: the shear divides by DOP.z\n");
    EXPECT_EQ(reportShapeProblem(r.out, PARALLEL_TITLES), "");
    EXPECT_NE(r.out.find("nan"), std::string::npos);
}

TEST(ViewSteps, OptionsWithoutEffectInTheModeAreUsageErrors)
{
    const std::string answers = writeTempFile("combination-answers.txt", "Paso 1 T =\n1 0 0 -16\n");
    const std::string sheet = testing::TempDir() + "combination.png";
    std::remove(sheet.c_str());
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--exercise", "3", "--stages", sheet}, "--stages: not with --exercise\n"},
        {{"--exercise", "3", "--explain"}, "--explain: not with --exercise\n"},
        {{"--exercise", "3", "--vrp=1,2,3", "--back=-9"},
         "--vrp: not with --exercise\n--back: not with --exercise\n"},
        {{"--exercise", "3", "-"}, "--exercise: takes no view file\n"},
        {{"--explain", "--check", answers}, "--explain: not with --check\n"},
        {{"--show", "--check", answers}, "--show: not with --check\n"},
        {{"--check", answers, "--exercise", "4"}, "--exercise: not with --check\n"},
        {{"--format", "json", "--explain"}, "--explain: not with --format\n"},
        {{"--format", "latex", "--check", answers}, "--format: not with --check\n"},
        {{"--check", answers, "--stages", sheet}, "--stages: not with --check\n"},
        {{"--size", "600"}, "--size: only with --stages\n"},
        {{"--tolerance", "0.1"}, "--tolerance: only with --check or --grade\n"},
        {{"--stages", ""}, "--stages: the value is empty\n"},
        {{"--check", ""}, "--check: the value is empty\n"},
        {{"--exercise", ""}, "--exercise: the value is empty\n"},
        {{""}, "the view file name is empty\n"},
        {{"-", "--check", "-"},
         "--check: standard input already holds the view (-); give the answers as a file\n"},
        {{"--format", "xml"}, "--format: unknown format \"xml\", use text, latex or json\n"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " '" + a + "'";
        CommandResult r = viewSteps(c.args, fileText(EXAMPLES + "/house.view"));
        EXPECT_EQ(r.exitStatus, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err, c.err) << shown;
    }
    EXPECT_EQ(fileText(sheet), "") << "a refused --stages drew a sheet";
    // What does go together: the explicit default format, and a sheet beside any report.
    const std::string reports = reportsText(HOUSE_KIND3);
    EXPECT_EQ(viewSteps({"--format", "text"}).out, reports);
    CommandResult r = viewSteps({"--format", "json", "--stages", sheet, "--size", "800"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{", 0), 0u);
    EXPECT_NE(fileText(sheet), "");
}

TEST(ViewSteps, OutputThatCannotBeWrittenIsAnError)
{
    const std::string answers = writeTempFile("full-answers.txt", "Paso 1 T =\n1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n");
    const std::vector<std::string> cases[] = {
        {}, {"--explain"}, {"--format", "json"}, {"--format", "latex"}, {"--exercise", "3"},
        {"--check", answers}, {"--method", "textbook", "--kind", "1"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full",
                                         VIEW_STEPS_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        CommandResult r = runCommand(argv);
        const std::string shown = args.empty() ? "no options" : args[0];
        EXPECT_EQ(r.exitStatus, 2) << shown;
        EXPECT_EQ(r.err, "view-steps: cannot write standard output: No space left on device\n")
            << shown;
    }
}

TEST(ViewSteps, ShowWithoutADisplaySaysSoBeforeWritingAnything)
{
    const std::string sheet = testing::TempDir() + "no-display.png";
    struct Case {
        std::string display;  // "" leaves DISPLAY unset
        std::string err;
    } cases[] = {
        {"", "--show needs an X display: cannot open display (DISPLAY is not set)\n"},
        // A display number far above any that a server here uses.
        {":4093", "--show needs an X display: cannot open display \":4093\"\n"},
    };
    for (const Case& c : cases) {
        std::remove(sheet.c_str());
        CommandResult r = runCommand({"/bin/sh", "-c",
                                      (c.display.empty() ? "" : "DISPLAY=" + c.display + " ") +
                                          "exec \"$0\" --show --stages \"$1\"",
                                      VIEW_STEPS_PATH, sheet});
        EXPECT_EQ(r.exitStatus, 2) << c.display;
        EXPECT_EQ(r.out, "") << c.display;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(fileText(sheet), "") << "the sheet was written without a display";
    }
}

TEST(ViewSteps, TheFilesMethodCountsAndFlagsCompleteAFile)
{
    const std::string house = fileText(EXAMPLES + "/house.view");
    const std::string textbook = viewSteps({"--method", "textbook"}).out;
    struct Case {
        std::string name;
        std::string file;
        std::vector<std::string> flags;
        std::string out;
    } cases[] = {
        {"the file's method", house + "method textbook\n", {}, textbook},
        {"the flag over the file's method", house + "method textbook\n", {"--method=documented"},
         reportsText(HOUSE_KIND3)},
        {"a file without back, completed by --back",
         "vrp 16 0 54\nvpn 1 0 1\nvup 0 1 0\nprp 0 25 28.2\nwindow -20 20 -5 35\nfront -1\n",
         {"--back=-30"}, reportsText(HOUSE_KIND3)},
        {"a file of only a kind and a method, completed by every flag",
         "kind 3\nmethod textbook\n", viewFlags(HOUSE), textbook},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.flags;
        args.insert(args.begin(), writeTempFile("method.view", c.file));
        CommandResult r = viewSteps(args);
        EXPECT_EQ(r.exitStatus, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
    // An exercise names its method, so that its key is that method's.
    CommandResult exercise = viewSteps({"--exercise", "1144", "--kind", "2", "--method", "textbook"});
    ASSERT_EQ(exercise.exitStatus, 0);
    EXPECT_NE(exercise.out.find("\nkind    2\nmethod  textbook\n"), std::string::npos) << exercise.out;
    const std::string file = writeTempFile("exercise-method.view", exercise.out);
    EXPECT_EQ(viewSteps({file}).out, viewSteps({file, "--method=textbook"}).out);
    EXPECT_NE(viewSteps({file}).out, viewSteps({file, "--method=documented"}).out);
}

// The sixteen values of the report with this title in text; empty if there is none.
std::vector<double> reportValues(const std::string& text, const std::string& title)
{
    const std::string header = std::string(40, '*') + "\n" + title + "\n" + std::string(40, '*') + "\n";
    const size_t at = text.find(header);
    std::vector<double> values;
    if (at == std::string::npos) return values;
    std::istringstream in(text.substr(at + header.size()));
    for (double v; values.size() < 16 && in >> v;) values.push_back(v);
    return values;
}

// ---- The textbook method ----------------------------------------------------------

struct D3 {
    double x, y, z;
};
D3 sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
D3 unit(D3 a)
{
    double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x / l, a.y / l, a.z / l};
}
D3 d3(Vector3 v) { return {v.x, v.y, v.z}; }

// The eight corners of the view volume in world coordinates, worked out here from the
// view alone: the window corners carried along their projectors to the front and back
// planes, then (u, v, n) turned into world coordinates.
std::vector<D3> worldCorners(const ViewSpec& v, ProjectionKind kind)
{
    const D3 n = unit(d3(v.vpn)), u = unit(cross(d3(v.vup), n)), up = cross(n, u);
    const D3 prp = d3(v.prp);
    const D3 cw{(double(v.window.umin) + v.window.umax) / 2, (double(v.window.vmin) + v.window.vmax) / 2, 0};
    const D3 dop = sub(cw, prp);
    std::vector<D3> corners;
    for (double plane : {double(v.front), double(v.back)}) {
        for (auto [wu, wv] : {std::pair{v.window.umin, v.window.vmin}, {v.window.umax, v.window.vmin},
                              {v.window.umax, v.window.vmax}, {v.window.umin, v.window.vmax}}) {
            D3 c;
            if (kind == PROJ_PARALLEL) {
                c = {wu + dop.x * plane / dop.z, wv + dop.y * plane / dop.z, plane};
            } else {
                double t = (prp.z - plane) / prp.z;
                c = {prp.x + t * (wu - prp.x), prp.y + t * (wv - prp.y), plane};
            }
            corners.push_back({v.vrp.x + c.x * u.x + c.y * up.x + c.z * n.x,
                               v.vrp.y + c.x * u.y + c.y * up.y + c.z * n.y,
                               v.vrp.z + c.x * u.z + c.y * up.z + c.z * n.z});
        }
    }
    return corners;
}

// A view a student might be given: a window of some size, vpn not along vup, front ahead
// of back and the eye in front of both.
ViewSpec wellPosedView(std::mt19937& random)
{
    std::uniform_real_distribution<float> coordinate(-50, 50), size(5, 40), depth(1, 30);
    ViewSpec v{};
    v.vrp = {coordinate(random), coordinate(random), coordinate(random)};
    do {
        v.vpn = {coordinate(random), coordinate(random), coordinate(random)};
        v.vup = {coordinate(random), coordinate(random), coordinate(random)};
    } while (std::fabs(d3(v.vpn).x) + std::fabs(d3(v.vpn).y) + std::fabs(d3(v.vpn).z) < 1 ||
             [&] {
                 D3 c = cross(unit(d3(v.vup)), unit(d3(v.vpn)));
                 return std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) < 0.2;
             }());
    v.window.umin = coordinate(random);
    v.window.umax = v.window.umin + size(random);
    v.window.vmin = coordinate(random);
    v.window.vmax = v.window.vmin + size(random);
    v.front = coordinate(random) / 5;
    v.back = v.front - depth(random);
    v.prp = {coordinate(random), coordinate(random), v.front + depth(random)};
    if (std::fabs(v.prp.z) < 1) v.prp.z += 2;  // the eye off the view plane
    return v;
}

TEST(TextbookMethod, PutsTheViewVolumeOnTheCanonicalVolumes)
{
    // The float steps carry about seven digits through coordinates up to 100 and windows
    // down to 5 wide; a wrong sign or formula is off by far more than this.
    const double TOLERANCE = 2e-3;
    std::mt19937 random(20261215);
    for (int i = 0; i < 2000; ++i) {
        const ViewSpec v = wellPosedView(random);
        for (ProjectionKind kind : {PROJ_PARALLEL, PROJ_PERSPECTIVE, PROJ_PERSPECTIVE_TO_PARALLEL}) {
            ViewNormalization n;
            buildTextbookNormalization(v, kind, n);
            const std::vector<D3> corners = worldCorners(v, kind);
            const double zmin = -(double(v.front) - v.prp.z) / (double(v.back) - v.prp.z);
            for (size_t c = 0; c < 8; ++c) {
                const float* m = n.total.e;
                double p[4];
                for (int r = 0; r < 4; ++r) {
                    p[r] = m[4 * r] * corners[c].x + m[4 * r + 1] * corners[c].y +
                           m[4 * r + 2] * corners[c].z + m[4 * r + 3];
                }
                const double sx = (c % 4 == 0 || c % 4 == 3) ? -1 : 1, sy = c % 4 < 2 ? -1 : 1;
                const bool back = c >= 4;
                SCOPED_TRACE("view " + std::to_string(i) + " kind " + std::to_string(kind) +
                             " corner " + std::to_string(c));
                if (kind == PROJ_PERSPECTIVE) {
                    // Before division: x = ±z and y = ±z, the back plane at z = -1.
                    ASSERT_NEAR(p[3], 1, 1e-6);
                    ASSERT_NEAR(p[0], -sx * p[2], TOLERANCE);
                    ASSERT_NEAR(p[1], -sy * p[2], TOLERANCE);
                    ASSERT_NEAR(p[2], back ? -1 : zmin, TOLERANCE);
                } else {
                    ASSERT_NEAR(p[0] / p[3], sx, TOLERANCE);
                    ASSERT_NEAR(p[1] / p[3], sy, TOLERANCE);
                    ASSERT_NEAR(p[2] / p[3], back ? -1 : 0, TOLERANCE);
                }
            }
        }
    }
}

TEST(TextbookMethod, ReportsMAsASixthStepForKind3)
{
    CommandResult r = viewSteps({"--method", "textbook"});
    ASSERT_EQ(r.exitStatus, 0);
    // Seven reports: the five steps, M, the total.
    const char* titles[] = {"Paso 1 T  = ", "Paso 2 R  = ", "Paso 3 T  = ", "Paso 4 Sh = ",
                            "Paso 5 S  = ", "Paso 6 M  = ", "Transformacion Total "};
    size_t at = 0;
    for (const char* title : titles) {
        at = r.out.find(std::string("\n") + title + "\n", at);
        ASSERT_NE(at, std::string::npos) << title;
    }
    // The shear is kind 1's, -DOP.xy / DOP.z with DOP = (0, -10, -28.2); S's depth scale
    // is -1/d; M holds zmin = -(-1 - 28.2) / (-30 - 28.2).
    const double zmin = -(-1 - 28.2) / (-30 - 28.2);
    const double d = -30 - 28.2;
    const std::vector<double> sh = reportValues(r.out, "Paso 4 Sh = ");
    const std::vector<double> s = reportValues(r.out, "Paso 5 S  = ");
    const std::vector<double> m = reportValues(r.out, "Paso 6 M  = ");
    ASSERT_EQ(sh.size(), 16u);
    ASSERT_EQ(s.size(), 16u);
    ASSERT_EQ(m.size(), 16u);
    EXPECT_NEAR(sh[2], 0, 1e-6);
    EXPECT_NEAR(sh[6], -10 / 28.2, 1e-6);
    EXPECT_NEAR(s[0], 28.2 * -2 / 40 / d, 1e-6);
    EXPECT_NEAR(s[10], -1 / d, 1e-6);
    const double mExpected[16] = {1, 0, 0, 0, 0, 1, 0, 0,
                                  0, 0, 1 / (1 + zmin), -zmin / (1 + zmin), 0, 0, -1, 0};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m[static_cast<size_t>(i)], mExpected[i], 2e-6) << "M element " << i;
    }
    // Kind 1 is the documented one, byte for byte.
    EXPECT_EQ(viewSteps({"--method=textbook", "--kind=1"}).out, documentedReports(HOUSE, 1));
}

TEST(ViewSteps, ExplainsWhereTheVolumeLands)
{
    CommandResult r = viewSteps({"--explain"});
    ASSERT_EQ(r.exitStatus, 0);
    const std::string text = r.out.substr(reportsText(HOUSE_KIND3).size());
    EXPECT_EQ(text.find("Explained for checking by hand\n"
                        "u    = (0.707107, 0.000000, -0.707107)   row 1 of R, world\n"
                        "v    = (0.000000, 1.000000, 0.000000)   row 2 of R, world\n"
                        "n    = (0.707107, 0.000000, 0.707107)   row 3 of R, world\n"
                        "CW   = (0.000000, 15.000000, 0.000000)   window centre, (u, v, n)\n"
                        "DOP  = (0.000000, -10.000000, -28.200001)   CW - prp, (u, v, n)\n"
                        "d    = -58.200001   back - prp.z\n"),
              0u)
        << text;
    // Front corner (umin, vmin): along the ray from prp through (-20, -5, 0) to n = -1.
    const double t = (28.2 - -1) / 28.2;
    char corner[160];
    std::snprintf(corner, sizeof corner, "front umin vmin  (%f, %f, -1.000000) -> ",
                  0 + t * (-20 - 0), 25 + t * (-5 - 25));
    EXPECT_NE(text.find(corner), std::string::npos) << corner << "\n" << text;
    // The documented shear leaves the window's centre line off the z axis.
    EXPECT_NE(text.find("Does not land on the canonical parallel volume (x, y in [-1, 1], z in "
                        "[-1, 0]): the sides land at x from -1.417778 to 0.582222"),
              std::string::npos)
        << text;
    for (const std::string kind : {"1", "2", "3"}) {
        r = viewSteps({"--explain", "--method=textbook", "--kind=" + kind});
        EXPECT_NE(r.out.find("\nLands on the canonical"), std::string::npos) << kind;
    }
}

// The sample that --help gives after a line ending in intro: its indented lines, indent
// removed, up to the first blank line.
std::string helpSample(const std::string& help, const std::string& intro)
{
    const size_t at = help.find(intro + "\n");
    if (at == std::string::npos) return "";
    std::istringstream lines(help.substr(at + intro.size() + 1));
    std::string sample;
    for (std::string line; std::getline(lines, line) && line.rfind("    ", 0) == 0;) {
        sample += line.substr(4) + "\n";
    }
    return sample;
}

TEST(ViewSteps, HelpAndTheManPageDescribeTheFiles)
{
    // Each paragraph on a line of its own, so that the samples follow their lead-ins.
    const std::string help = viewStepsWith({"COLUMNS=1000"}, {"--help-all"}).out;
    // Its sections one blank line apart, never two.
    EXPECT_EQ(help.find("\n\n\n"), std::string::npos) << help;
    // The sample view file is a view file, the built-in view itself.
    const std::string view = helpSample(help, "For example, the built-in view:");
    ASSERT_NE(view, "") << help;
    CommandResult r = viewSteps({writeTempFile("help-sample.view", view)});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, reportsText(HOUSE_KIND3));
    // The sample answers are T1 of the built-in view, right as written.
    const std::string answers = helpSample(help, "For example, for the built-in view:");
    r = viewSteps({"check", writeTempFile("help-sample.txt", answers)});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.out.rfind("Paso 1 T  = : correct\nPaso 2 R  = : not answered\n", 0), 0u) << r.out;
    // help2man makes a FILES section of it, and one of the exit statuses.
    const std::string man = fileText(MAN_PAGE_PATH);
    EXPECT_NE(man.find("\n.SH FILES\n"), std::string::npos);
    EXPECT_NE(man.find("\n.SH \"EXIT STATUS\"\n0 done, 1 answers wrong or missing (check)"),
              std::string::npos);
    EXPECT_NE(man.find("\nmethod documented\n"), std::string::npos);
}

// The lines of text.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The columns a line takes: its UTF-8 characters.
size_t columnsOf(const std::string& line)
{
    return static_cast<size_t>(std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

TEST(ViewSteps, EveryHelpFitsAScreenAtTheTerminalsWidth)
{
    for (const char* language : {"en", "es"}) {
        for (const char* command : {"", "check", "exercise", "exercises", "handouts", "grade",
                                    "quiz", "stages", "show", "explore", "opengl"}) {
            // COLUMNS unset and no terminal: 80 columns; else the width it gives.
            for (const char* columns : {"", "80", "120"}) {
                std::vector<std::string> args = {"--help"};
                if (*command != '\0') args.insert(args.begin(), command);
                const CommandResult r = viewStepsWith(
                    {std::string("LANGUAGE=") + language,
                     std::string("LANG=") + (language == std::string("es") ? "es_ES.UTF-8" : "C.UTF-8"),
                     std::string("COLUMNS=") + columns},
                    args);
                const std::string shown = std::string(language) + " " + command + " " + columns;
                ASSERT_EQ(r.exitStatus, 0) << shown;
                const std::vector<std::string> lines = linesOf(r.out);
                // Every help within a screen of 40 lines.
                EXPECT_LE(lines.size(), 40u) << shown << "\n" << r.out;
                const size_t width = *columns == '\0' ? 80 : std::stoul(columns);
                size_t widest = 0;
                for (const std::string& line : lines) {
                    widest = std::max(widest, columnsOf(line));
                    EXPECT_TRUE(line.empty() || line.back() != ' ') << shown << ": \"" << line << "\"";
                }
                EXPECT_LE(widest, width) << shown << "\n" << r.out;
                // Wrapped to the width, not left short of it: some line runs past 3/4 of it.
                EXPECT_GT(widest, width * 3 / 4) << shown << "\n" << r.out;
            }
        }
    }
    // A student finds how to check answers on the first screen of view-steps --help.
    const std::vector<std::string> first = linesOf(viewSteps({"--help"}).out);
    ASSERT_GE(first.size(), 24u);
    EXPECT_NE(std::find(first.begin(), first.begin() + 24,
                        "  check ANSWERS [VIEW_FILE]  check a student's answers, step by step"),
              first.begin() + 24);
}

// The entries of a help's lists, "--out OUT" -> its description, each on one line (the help
// printed at COLUMNS=1000).
std::map<std::string, std::string> entriesOf(const std::string& help)
{
    std::map<std::string, std::string> entries;
    for (const std::string& line : linesOf(help)) {
        if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
        const size_t gap = line.find("  ", 2);
        if (gap == std::string::npos) continue;
        entries[line.substr(2, gap - 2)] = line.substr(line.find_first_not_of(' ', gap));
    }
    return entries;
}

// A command's help, one entry a line.
std::string wideHelp(const std::string& command)
{
    std::vector<std::string> args = {"--help"};
    if (!command.empty()) args.insert(args.begin(), command);
    const CommandResult r = viewStepsWith({"LANGUAGE=en", "COLUMNS=1000"}, args);
    EXPECT_EQ(r.exitStatus, 0) << command;
    return r.out;
}

TEST(ViewSteps, EachCommandsHelpSaysWhatAnOptionDoesThere)
{
    const std::string folder = freshFolder("own-help");
    const std::string roster = folder + "/missing.csv";
    // A command line of each command, with what it needs but --out: each stops before it
    // writes (the roster and the folders are missing, a bank of 0 questions is refused).
    const struct {
        std::string command;
        std::vector<std::string> run;
        bool outNamesTheExercises, outNeeded;
    } cases[] = {
        {"exercises", {"exercises", roster}, true, true},
        {"handouts", {"handouts", roster, folder + "/h.pdf"}, true, true},
        {"quiz", {"quiz", "0"}, false, true},
        {"grade", {"grade", folder + "/ex", "--answers", folder + "/answers"}, false, false},
    };
    for (const auto& c : cases) {
        const std::map<std::string, std::string> entries = entriesOf(wideHelp(c.command));
        ASSERT_EQ(entries.count("--out OUT"), 1u) << c.command;
        const std::string out = entries.at("--out OUT");
        // Only what --out is for this command: the exercises' folder, the bank or the
        // filled worksheet.
        EXPECT_EQ(out.find("OUT/ID.view") != std::string::npos, c.outNamesTheExercises) << out;
        EXPECT_EQ(out.find("Moodle XML") != std::string::npos, c.command == "quiz") << out;
        EXPECT_EQ(out.find("--moodle-worksheet") != std::string::npos, c.command == "grade") << out;
        // "needed" exactly where the command refuses to run without it.
        const CommandResult r = viewSteps(c.run);
        EXPECT_EQ(r.exitStatus, 2) << c.command << r.err;
        EXPECT_EQ(out.find("needed") != std::string::npos,
                  r.err.find("needs --out") != std::string::npos)
            << c.command << ": " << out << "\n" << r.err;
        EXPECT_EQ(r.err.find("needs --out") != std::string::npos, c.outNeeded) << r.err;
    }
    // --decimals: the range each command's help gives is the one it takes, a count outside
    // it refused, as the program says.
    for (const auto& [command, run, lowest] :
         {std::tuple<std::string, std::vector<std::string>, int>{
              "check", {"check", folder + "/missing.txt"}, 0},
          {"grade", {"grade", folder + "/ex", "--answers", folder + "/answers"}, 0},
          {"quiz", {"quiz", "0", "--out", folder + "/bank.xml"}, 1},
          {"handouts", {"handouts", roster, folder + "/h.pdf", "--out", folder + "/ex"}, 1}}) {
        const std::map<std::string, std::string> entries = entriesOf(wideHelp(command));
        ASSERT_EQ(entries.count("--decimals N"), 1u) << command;
        const std::string decimals = entries.at("--decimals N");
        const std::string range = std::to_string(lowest) + " to 6";
        EXPECT_NE(decimals.find(range), std::string::npos) << command << ": " << decimals;
        // No other command's range.
        EXPECT_EQ(decimals.find(std::to_string(1 - lowest) + " to 6"), std::string::npos) << decimals;
        for (int count = lowest - 1; count <= 7; ++count) {
            if (count < 0) continue;
            std::vector<std::string> args = run;
            args.insert(args.end(), {"--decimals", std::to_string(count)});
            const CommandResult r = viewSteps(args);
            EXPECT_EQ(r.err.find("--decimals: ") != std::string::npos, count < lowest || count > 6)
                << command << " --decimals " << count << "\n" << r.err;
        }
    }
    // A view's option a command takes named in the shared line when it does what view-steps
    // --help says, listed with its own words when not: opengl's --format is its own.
    const std::map<std::string, std::string> main = entriesOf(wideHelp(""));
    const std::map<std::string, std::string> opengl = entriesOf(wideHelp("opengl"));
    ASSERT_EQ(opengl.count("--format F"), 1u) << wideHelp("opengl");
    EXPECT_NE(opengl.at("--format F"), main.at("--format F"));
    EXPECT_EQ(opengl.at("--format F").find("bmatrix"), std::string::npos) << opengl.at("--format F");
    const std::string check = wideHelp("check");
    EXPECT_EQ(entriesOf(check).count("--vrp X,Y,Z"), 0u) << check;
    EXPECT_NE(check.find("The view's options, as view-steps --help tells them: --vrp,"),
              std::string::npos) << check;
    // ... and not in its shared line.
    EXPECT_NE(wideHelp("opengl").find("tells them: --vrp, --vpn, --vup, --prp, --window, --front, "
                                      "--back, --kind, --method.\n"),
              std::string::npos)
        << wideHelp("opengl");
}

TEST(ViewSteps, TheFullHelpGivesEveryCommandsOptionsInItsOwnWords)
{
    const CommandResult all = viewStepsWith({"LANGUAGE=en", "COLUMNS=1000"}, {"--help-all"});
    ASSERT_EQ(all.exitStatus, 0);
    for (const CommandRow& command : COMMAND_TABLE) {
        if (command.command == MAIN) continue;
        // The command's part of --help-all: from its usage to the next command's or the
        // older spellings.
        const size_t start = all.out.find(std::string("\nview-steps ") + command.name + " [OPTIONS]");
        ASSERT_NE(start, std::string::npos) << command.name;
        const size_t end = std::min(all.out.find("\nview-steps ", start + 1),
                                    all.out.find("\nOlder spellings", start + 1));
        const std::map<std::string, std::string> part =
            entriesOf(all.out.substr(start, end - start));
        std::map<std::string, std::string> own = entriesOf(wideHelp(command.name));
        own.erase("-h,--help");
        EXPECT_FALSE(own.empty()) << command.name;
        EXPECT_EQ(part, own) << command.name;
    }
}

TEST(ViewSteps, HelpWrapsToTheTerminalsWidth)
{
    // On a terminal of 120 columns, and on one that tells no width (0): then 80.
    for (const auto& [columns, width] : {std::pair{"120", 120u}, {"0", 80u}}) {
        const std::string shell = std::string("stty cols ") + columns + " rows 50; '" VIEW_STEPS_PATH "' --help";
        const CommandResult r = runCommandWith({"COLUMNS="}, {"/usr/bin/script", "-qec", shell, "/dev/null"});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        size_t widest = 0;
        for (std::string line : linesOf(r.out)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            widest = std::max(widest, columnsOf(line));
        }
        EXPECT_LE(widest, width) << columns << "\n" << r.out;
        EXPECT_GT(widest, width * 3 / 4) << columns << "\n" << r.out;
    }
}

// What the completion offers for a command line typed up to words (the last one the word
// being completed), as bash gives it to the completion function.
std::string completed(const std::string& script, const std::string& folder,
                      const std::vector<std::string>& words)
{
    std::string array;
    for (const std::string& word : words) array += " '" + word + "'";
    const std::string program = script + "\nCOMP_WORDS=(view-steps" + array + ")\nCOMP_CWORD=" +
                                std::to_string(words.size()) +
                                "\n_view_steps\n[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
    const CommandResult r =
        runCommand({"/bin/bash", "-c", "cd '" + folder + "' && " + program});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
}

TEST(ViewSteps, EveryOptionOfTheTableInTheHelpsTheManPagesAndTheCompletion)
{
    const std::string all = viewSteps({"--help-all"}).out;
    const std::string allEs = viewStepsWith({"LANGUAGE=es"}, {"--help-all"}).out;
    const std::string man = fileText(MAN_PAGE_PATH);
    const std::string manEs = fileText(MAN_PAGE_ES_PATH);
    const CommandResult completion = viewSteps({"--bash-completion"});
    ASSERT_EQ(completion.exitStatus, 0);
    // man writes a dash as \-.
    const auto inMan = [](const std::string& page, std::string option) {
        for (size_t at = option.find('-'); at != std::string::npos; at = option.find('-', at + 2)) {
            option.replace(at, 1, "\\-");
        }
        return page.find(option) != std::string::npos;
    };
    for (const OptionRow& row : OPTION_TABLE) {
        const std::string option = row.option;
        EXPECT_NE(all.find(option), std::string::npos) << option;
        EXPECT_NE(allEs.find(option), std::string::npos) << option;
        EXPECT_TRUE(inMan(man, option)) << option;
        EXPECT_TRUE(inMan(manEs, option)) << option;
        if (option != VIEW_FILE_OPTION) {
            EXPECT_TRUE(completion.out.find(" " + option + " ") != std::string::npos ||
                        completion.out.find("'" + option + " ") != std::string::npos)
                << option;
        }
        // Each command's help lists the options the table gives it, and no other.
        for (const CommandRow& command : COMMAND_TABLE) {
            std::vector<std::string> args = {"--help"};
            if (command.command != MAIN) args.insert(args.begin(), command.name);
            const std::string help = viewSteps(args).out;
            // An argument is listed by the name of its value, ANSWERS for --check.
            const bool argument = std::find(command.arguments.begin(), command.arguments.end(),
                                            option) != command.arguments.end();
            const std::string name = argument && row.valueForm != nullptr ? row.valueForm : option;
            // A view's option a command takes is named in one line, as view-steps --help
            // tells it.
            const size_t shared = help.find("The view's options, as view-steps --help tells them:");
            std::string sharedLine =
                shared == std::string::npos ? "" : help.substr(shared, help.find(".\n", shared) - shared);
            std::replace(sharedLine.begin(), sharedLine.end(), '\n', ' ');
            const bool listed = help.find("\n  " + name + " ") != std::string::npos ||
                                help.find("\n  " + name + "\n") != std::string::npos ||
                                (std::string(" " + sharedLine + ",").find(" " + option + ",") !=
                                     std::string::npos &&
                                 option[0] == '-');
            EXPECT_EQ(listed, (row.commands & command.command) != 0 || argument)
                << option << " in " << command.name << "\n" << help;
        }
    }
    for (const CommandRow& command : COMMAND_TABLE) {
        if (command.command == MAIN) continue;
        EXPECT_NE(all.find(std::string("\nview-steps ") + command.name + " [OPTIONS]"),
                  std::string::npos) << command.name;
        EXPECT_NE(completion.out.find(command.name), std::string::npos) << command.name;
    }
    // The completion, as bash runs it: commands, options, kinds, methods, formats, papers,
    // folders and files.
    const std::string folder = freshFolder("completion");
    writeFile(folder + "/answers.txt", "");
    writeFile(folder + "/house.view", "");
    ASSERT_EQ(mkdir((folder + "/ex").c_str(), 0755), 0);
    const std::string script = completion.out;
    const struct {
        std::vector<std::string> words;
        std::string offered;
    } cases[] = {
        {{"ch"}, "check\n"},
        {{"ex"}, "ex\nexercise\nexercises\nexplore\n"},
        {{"--ki"}, "--kind\n"},
        {{"--kind", ""}, "1\n2\n3\nparallel\nperspective\nperspective-to-parallel\n"},
        {{"check", "answers.txt", "--method", "t"}, "textbook\n"},
        {{"--format", ""}, "json\nlatex\ntext\n"},
        {{"stages", "s.pdf", "--paper", ""}, "a4\nletter\n"},
        {{"check", "--tol"}, "--tolerance\n"},
        {{"check", "--ex"}, ""},  // check takes no --explain
        {{"grade", "--ans"}, "--answers\n"},
        {{"grade", ""}, "ex\n"},
        {{"check", "a"}, "answers.txt\n"},
        {{"--vrp", ""}, ""},
        {{"exercises", "r.csv", "--keys", ""}, "ex\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(completed(script, folder, c.words), c.offered) << c.words.back();
    }
}

TEST(ViewSteps, VersionNamesTheProjectVersionAndTheCommit)
{
    const CommandResult r = viewSteps({"--version"});
    EXPECT_EQ(r.exitStatus, 0);
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "view-steps " VIEW_STEPS_VERSION);
    // The sources here are a git checkout: the commit is known.
    const CommandResult git = runCommand({"/usr/bin/git", "-C", EXAMPLES, "rev-parse", "HEAD"});
    if (git.exitStatus == 0) {
        ASSERT_EQ(lines.size(), 2u) << r.out;
        EXPECT_EQ(lines[1].rfind("built from commit ", 0), 0u) << lines[1];
        const std::string commit = lines[1].substr(std::string("built from commit ").size());
        EXPECT_GE(commit.size(), 7u);
        // A commit of this repository (perhaps an older one, when built before the last).
        EXPECT_EQ(runCommand({"/usr/bin/git", "-C", EXAMPLES, "cat-file", "-e", commit + "^{commit}"})
                      .exitStatus,
                  0)
            << commit;
    }
}

TEST(ViewSteps, ANearMissIsNamed)
{
    const std::string folder = freshFolder("near-miss");
    const std::string answers = folder + "/answers.txt";
    writeFile(answers, "Paso 1 T =\n1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n");
    const std::string help = "Run view-steps --help for the options.\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--chek", answers}, "view-steps: --chek: unknown option, did you mean --check?\n" + help},
        {{"--stage", "s.png"}, "view-steps: --stage: unknown option, did you mean --stages?\n" + help},
        {{"--tolerence", "1"}, "view-steps: --tolerence: unknown option, did you mean --tolerance?\n" + help},
        {{"--explian"}, "view-steps: --explian: unknown option, did you mean --explain?\n" + help},
        {{"--methd", "textbook"}, "view-steps: --methd: unknown option, did you mean --method?\n" + help},
        {{"--fromat", "json"}, "view-steps: --fromat: unknown option, did you mean --format?\n" + help},
        {{"--vpr=1,2,3"}, "view-steps: --vpr=1,2,3: unknown option, did you mean --vrp?\n" + help},
        {{"--Kind=2"}, "view-steps: --Kind=2: unknown option, did you mean --kind?\n" + help},
        {{"-kind", "2"}, "view-steps: -kind: unknown option, did you mean --kind?\n" + help},
        {{"--decimal", "4", "--check", answers}, "view-steps: --decimal: unknown option, did you mean --decimals?\n" + help},
        {{"check", answers, "--stricttotal"}, "view-steps: --stricttotal: unknown option, did you mean --strict-total?\n" + help},
        {{"--zzz"}, "view-steps: --zzz: unknown option\n" + help},
        {{"--vrp1,2,3"}, "view-steps: --vrp1,2,3: unknown option\n" + help},
        {{"chek"}, "view-steps: chek: no such view file; did you mean view-steps check?\n"},
        // Equally near exercise and exercises: the first of the table.
        {{"exercisex"}, "view-steps: exercisex: no such view file; did you mean view-steps exercise?\n"},
        // As many slips as letters is another word: a file of that name.
        {{"shxx"}, "shxx: cannot open: No such file or directory\n"},
        {{"--vrp"}, "view-steps: --vrp: the value is missing\n" + help},
        {{"grdae", "--kind", "2"}, "view-steps: grdae: no such view file; did you mean view-steps grade?\n"},
        {{"exercies", "3"}, "view-steps: 3: one argument too many; view-steps reads one view file\n" + help},
        {{EXAMPLES + "/house.view", "chek"},
         "view-steps: chek: one argument too many; did you mean the command check, written first?\n" + help},
        {{"--vrp", "1,", "2,", "3"}, "view-steps: --vrp: a list is written without spaces, as --vrp 1,2,3\n" + help},
        {{"--window=-20,", "20,", "-5,", "35"},
         "view-steps: --window: a list is written without spaces, as --window -20,20,-5,35\n" + help},
        {{"check", answers, "--prp", "0,", "25,28"},
         "view-steps: --prp: a list is written without spaces, as --prp 0,25,28\n" + help},
        {{"check", answers, "--explain"}, "--explain: not with check\n"},
        {{"exercise", "3", "--vrp=1,2,3"}, "--vrp: not with exercise\n"},
        {{"grade", "ex", "--answers", "a", "--stages", "s.png"}, "--stages: not with grade\n"},
        {{"show", "--size", "900"}, "--size: only with --stages\n"},
        {{"show", "--paper", "letter"}, "--paper: only with --stages\n"},
        {{"check"}, "view-steps: check: needs ANSWERS\nRun view-steps check --help for its options.\n"},
        {{"handouts", "roster.csv"}, "view-steps: handouts: needs HANDOUTS\nRun view-steps handouts --help for its options.\n"},
    };
    for (const auto& c : cases) {
        const CommandResult r = viewSteps(c.args);
        EXPECT_EQ(r.exitStatus, 2) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
    // A file named as a slip of a command is a file all the same.
    writeFile(folder + "/chek", fileText(EXAMPLES + "/house.view"));
    const CommandResult r = runCommand({"/bin/sh", "-c", "cd '" + folder + "' && '" VIEW_STEPS_PATH "' chek"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, reportsText(HOUSE_KIND3));
}

TEST(ViewSteps, ASeedIsAWholeNumberAndNothingAfterIt)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--exercise", "12abc"}, {"exercise", "12abc"},
          {"exercise", "12 "}, {"exercise", "12.0"}, {"exercise", "0x12"}}) {
        const CommandResult r = viewSteps(args);
        EXPECT_EQ(r.exitStatus, 2) << args[1];
        EXPECT_EQ(r.out, "") << args[1];
        EXPECT_EQ(r.err, "--exercise: \"" + args[1] +
                             "\" is not a seed, use a whole number from 0 to 4294967295\n")
            << args[1];
    }
    // 12 itself is a seed, and 12abc is not read as it.
    const CommandResult twelve = viewSteps({"exercise", "12"});
    EXPECT_EQ(twelve.exitStatus, 0);
    EXPECT_EQ(twelve.out.rfind("# view-steps exercise, seed 12:", 0), 0u) << twelve.out;
}

TEST(ViewSteps, EachCommandDoesWhatItsOlderSpellingDoes)
{
    const std::string folder = freshFolder("commands");
    const std::string house = EXAMPLES + "/house.view";
    const std::string answers = folder + "/answers.txt";
    writeFile(answers, "Paso 1 T =\n1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n");
    writeFile(folder + "/roster.csv", "id,name\nana,Ana Ruiz\nbruno,Bruno Díaz\n");
    ASSERT_EQ(mkdir((folder + "/answers").c_str(), 0755), 0);
    writeFile(folder + "/answers/ana.txt", fileText(answers));
    const auto in = [&folder](const std::string& name) { return folder + "/" + name; };
    const struct {
        std::vector<std::string> now, before;
        std::vector<std::string> files;  // written by both, compared byte for byte
    } cases[] = {
        {{"check", answers, house, "--tolerance", "0.5"}, {house, "--check", answers, "--tolerance", "0.5"}, {}},
        {{"check", answers, house, "--kind", "1", "--strict-total"}, {"--kind", "1", house, "--strict-total", "--check", answers}, {}},
        {{"exercise", "7", "--kind", "2", "--method", "textbook"}, {"--exercise", "7", "--kind", "2", "--method", "textbook"}, {}},
        {{"exercises", in("roster.csv"), "--out", in("a"), "--keys", in("ka"), "--course", "G 2026"},
         {"--exercise-set", in("roster.csv"), "--out", in("b"), "--keys", in("kb"), "--course", "G 2026"},
         {"ana.view", "bruno.view"}},
        {{"quiz", "2", "--out", in("a.xml"), "--steps", "R,total", "--decimals", "4"},
         {"--quiz", "2", "--out", in("b.xml"), "--steps", "R,total", "--decimals", "4"}, {".xml"}},
        {{"stages", in("a.svg"), house, "--size", "900", "--explain"},
         {house, "--stages", in("b.svg"), "--size", "900", "--explain"}, {".svg"}},
        {{"stages", in("a.png"), "--format", "json"}, {"--stages", in("b.png"), "--format", "json"}, {".png"}},
        {{"show", house, "--kind", "2"}, {house, "--show", "--kind", "2"}, {}},
        {{"explore", "--method", "textbook"}, {"--explore", "--method", "textbook"}, {}},
        {{"house.view"}, {"house.view"}, {}},
    };
    for (const auto& c : cases) {
        const CommandResult now = viewSteps(c.now);
        const CommandResult before = viewSteps(c.before);
        EXPECT_EQ(now.exitStatus, before.exitStatus) << c.now[0];
        // The folders named in the output differ as the command lines do.
        const auto same = [&](std::string text) {
            for (const char* name : {"/a", "/ka"}) {
                for (size_t at = text.find(folder + name); at != std::string::npos;
                     at = text.find(folder + name, at + 1)) {
                    text[at + folder.size() + 1] = name[1] == 'a' ? 'b' : 'k';
                    if (name[1] == 'k') text[at + folder.size() + 2] = 'b';
                }
            }
            return text;
        };
        EXPECT_EQ(same(now.out), before.out) << c.now[0];
        EXPECT_EQ(same(now.err), before.err) << c.now[0];
        for (const std::string& file : c.files) {
            const std::string a = file[0] == '.' ? in("a" + file) : in("a/" + file);
            const std::string b = file[0] == '.' ? in("b" + file) : in("b/" + file);
            EXPECT_NE(fileText(a), "") << a;
            if (file != ".xml") {
                EXPECT_EQ(fileText(a), fileText(b)) << file;
            }
        }
    }
    // The grade of a class, and its handouts, in both spellings.
    ASSERT_EQ(viewSteps({"exercises", in("roster.csv"), "--out", in("ex")}).exitStatus, 0);
    const CommandResult graded = viewSteps({"grade", in("ex"), "--answers", in("answers"), "--roster", in("roster.csv")});
    const CommandResult gradedBefore =
        viewSteps({"--grade", in("ex"), "--answers", in("answers"), "--roster", in("roster.csv")});
    EXPECT_EQ(graded.exitStatus, 0);  // bruno's answers are missing, which is no unreadable file
    EXPECT_EQ(graded.exitStatus, gradedBefore.exitStatus);
    EXPECT_EQ(graded.out, gradedBefore.out);
    EXPECT_EQ(graded.err, gradedBefore.err);
    EXPECT_NE(graded.out.find("id,name,Paso 1 T,"), std::string::npos) << graded.out;
    const CommandResult handouts = viewSteps({"handouts", in("roster.csv"), in("h.pdf"), "--out", in("hx"), "--paper", "letter"});
    EXPECT_EQ(handouts.exitStatus, 0) << handouts.out << handouts.err;
    EXPECT_EQ(fileText(in("h.pdf")).rfind("%PDF-", 0), 0u);
    EXPECT_EQ(filesIn(in("hx")), (std::set<std::string>{"ana.view", "bruno.view"}));
    // check without a view file says what it checks against, on stderr only.
    const CommandResult builtIn = viewSteps({"check", answers});
    const CommandResult builtInBefore = viewSteps({"--check", answers});
    EXPECT_EQ(builtIn.out, builtInBefore.out);
    EXPECT_EQ(builtIn.exitStatus, 1);
    EXPECT_EQ(builtIn.err, "check: no view file given, checking against the built-in view\n");
    EXPECT_EQ(builtInBefore.err, "");
    EXPECT_EQ(viewSteps({"check", answers, house}).err, "");
}

}  // namespace
