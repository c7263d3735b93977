// house-viewer as a user meets it: a real window on a private X server, the picture it
// shows and the reports it prints.
#include "window_harness.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace {

// The viewer runs with LeakSanitizer off in sanitizer builds: the GL driver, unloaded at
// exit, leaves a small leak that is not ours.
const std::vector<std::string> VIEWER_ENV = {"ASAN_OPTIONS=detect_leaks=0"};

struct Pixel {
    double x;  // from the left edge
    double y;  // from the top edge
};

// Where the documented view puts a world point in a width x height window, worked out
// from the view's numbers alone: vrp (16, 0, 54), vpn (1, 0, 1), vup (0, 1, 0),
// prp (0, 25, 28.2), window (-20, 20, -5, 35), back -30, then the orthographic projection
// of half-extent 1 along the shorter side and the viewport over the whole window.
Pixel documentedPixel(double x, double y, double z, int width, int height)
{
    const double h = std::sqrt(0.5);
    // View reference coordinates: u = (1, 0, -1)/sqrt 2, v = (0, 1, 0), n = (1, 0, 1)/sqrt 2.
    double dx = x - 16, dy = y - 0, dz = z - 54;
    double u = h * dx - h * dz, v = dy, n = h * dx + h * dz;
    // Centre of projection to the origin, then the shear and the scale as documented.
    double pu = u - 0, pv = v - 25, pn = n - 28.2;
    pu += (16.0 / 54.0) * pn;   // -(cu - vrp.x) / vrp.z with cu = 0
    pv += (-15.0 / 54.0) * pn;  // -(cv - vrp.y) / vrp.z with cv = 15
    const double d = -30 - 28.2;
    const double s = 28.2 * -2 / 40 / d;  // both window sides are 40 wide
    double ex = s * pu, ey = s * pv, ez = -pn / d;
    double w = -ez;  // the division matrix
    // Orthographic bounds: 1 along the shorter side, stretched along the longer.
    double right = width <= height ? 1.0 : static_cast<double>(width) / height;
    double top = width <= height ? static_cast<double>(height) / width : 1.0;
    double ndcX = ex / right / w, ndcY = ey / top / w;
    return {(ndcX + 1) / 2 * width, height - (ndcY + 1) / 2 * height};
}

const double FACE[5][2] = {{0, 0}, {16, 0}, {16, 10}, {8, 16}, {0, 10}};

enum class Colour { White, Red, Blue, Other };

Colour colourOf(uint32_t rgb)
{
    int r = rgb >> 16 & 0xff, g = rgb >> 8 & 0xff, b = rgb & 0xff;
    if (r > 240 && g > 240 && b > 240) return Colour::White;
    if (r > 200 && g < 60 && b < 60) return Colour::Red;
    if (b > 200 && r < 60 && g < 60) return Colour::Blue;
    return Colour::Other;
}

// Whether a pixel of the wanted colour (any non-white one for Other) lies within
// radius pixels of p.
bool drawnNear(const Picture& picture, Pixel p, int radius, Colour wanted)
{
    int cx = static_cast<int>(std::floor(p.x)), cy = static_cast<int>(std::floor(p.y));
    for (int y = cy - radius; y <= cy + radius; ++y) {
        for (int x = cx - radius; x <= cx + radius; ++x) {
            if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
            Colour c = colourOf(picture.at(x, y));
            if (wanted == Colour::Other ? c != Colour::White : c == wanted) return true;
        }
    }
    return false;
}

// Where a view puts the world point (x, y, z) in a width x height window.
using Projection = std::function<Pixel(double x, double y, double z, int width, int height)>;

// The oblique parallel view of examples/oblique.view, worked out from its numbers:
// vrp (0, 0, 54), vpn (0, 0, 1), vup (0, 1, 0), so u = x, v = y, n = z - 54; prp
// (-10, -10, 24) and window (-14, 18, -14, 18) give CW = (2, 2, 0) and DOP = (12, 12, -24),
// a shear of 0.5 per unit of n; then CW to the origin and the 32-wide window to [-1, 1].
Pixel obliquePixel(double x, double y, double z, int width, int height)
{
    const double n = z - 54;
    const double ndcX = (x + 0.5 * n - 2) / 16, ndcY = (y + 0.5 * n - 2) / 16;
    double right = width <= height ? 1.0 : static_cast<double>(width) / height;
    double top = width <= height ? static_cast<double>(height) / width : 1.0;
    return {(ndcX / right + 1) / 2 * width, height - (ndcY / top + 1) / 2 * height};
}

// Everything wrong with the picture of the house in a width x height window; empty when
// it shows what the view says.
std::vector<std::string> pictureProblems(const Picture& picture, int width, int height,
                                         const Projection& project = documentedPixel)
{
    std::vector<std::string> problems;
    if (picture.width != width || picture.height != height) {
        problems.push_back("captured " + std::to_string(picture.width) + "x" +
                           std::to_string(picture.height));
        return problems;
    }
    struct Edge {
        Pixel a, b;
        Colour colour;
        std::string name;
    };
    std::vector<Pixel> corners;
    std::vector<Edge> edges;
    for (int i = 0; i < 5; ++i) {
        int j = (i + 1) % 5;
        Pixel near30 = project(FACE[i][0], FACE[i][1], 30, width, height);
        Pixel near54 = project(FACE[i][0], FACE[i][1], 54, width, height);
        corners.push_back(near30);
        corners.push_back(near54);
        std::string corner = std::to_string(i);
        edges.push_back({near30, project(FACE[j][0], FACE[j][1], 30, width, height),
                         Colour::Red, "z=30 edge from corner " + corner});
        edges.push_back({near54, project(FACE[j][0], FACE[j][1], 54, width, height),
                         Colour::Blue, "z=54 edge from corner " + corner});
        edges.push_back({near30, near54, Colour::Red, "side edge at corner " + corner});
    }

    for (size_t i = 0; i < corners.size(); ++i) {
        if (!drawnNear(picture, corners[i], 2, Colour::Other)) {
            std::ostringstream text;
            text << "corner " << i << " not drawn near (" << corners[i].x << ", "
                 << corners[i].y << ")";
            problems.push_back(text.str());
        }
    }

    // Away from its ends, an edge may be crossed by another only at a few points.
    for (const Edge& e : edges) {
        double length = std::hypot(e.b.x - e.a.x, e.b.y - e.a.y);
        int samples = 0, hits = 0;
        for (double along = 3; along <= length - 3; along += 2) {
            double t = along / length;
            Pixel p{e.a.x + t * (e.b.x - e.a.x), e.a.y + t * (e.b.y - e.a.y)};
            ++samples;
            hits += drawnNear(picture, p, 1, e.colour) ? 1 : 0;
        }
        if (samples > 0 && hits < 0.85 * samples) {
            problems.push_back(e.name + ": " + std::to_string(hits) + " of " +
                               std::to_string(samples) + " samples in its colour");
        }
    }

    double left = width, right = 0, top = height, bottom = 0;
    for (const Pixel& c : corners) {
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y);
    }
    int white = 0, red = 0, blue = 0, stray = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Colour c = colourOf(picture.at(x, y));
            white += c == Colour::White;
            red += c == Colour::Red;
            blue += c == Colour::Blue;
            bool inBox = x >= left - 2 && x <= right + 2 && y >= top - 2 && y <= bottom + 2;
            stray += c != Colour::White && !inBox;
        }
    }
    if (white < 0.9 * width * height) problems.push_back("background is not white");
    if (red < 50) problems.push_back("too few red pixels: " + std::to_string(red));
    if (blue < 50) problems.push_back("too few blue pixels: " + std::to_string(blue));
    if (stray > 0) problems.push_back(std::to_string(stray) + " pixels drawn outside the house");
    return problems;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// What is wrong with the window's picture once it has settled: captured again until it
// is right or 10 s have passed. A redraw that ran before the server had applied a resize
// leaves a stale picture that no further event would mend, so the window is exposed
// again every second while the picture is wrong.
std::vector<std::string> pictureAfterRedraws(ViewerSession& session, int width, int height,
                                             const Projection& project)
{
    std::vector<std::string> problems;
    auto lastExpose = std::chrono::steady_clock::now();
    waitUntil(
        [&] {
            problems = pictureProblems(session.client.capture(session.window), width, height,
                                       project);
            if (!problems.empty() && std::chrono::steady_clock::now() - lastExpose > 1s) {
                session.client.expose(session.window);
                lastExpose = std::chrono::steady_clock::now();
            }
            return problems.empty();
        },
        10s);
    return problems;
}

class ViewerWindow : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session.start({}, VIEWER_ENV), ""); }

    // After a redraw, the picture must become the documented one; a capture that races
    // a redraw in flight is taken again.
    void expectHouseDrawn(int width, int height)
    {
        ASSERT_TRUE(session.redraw()) << "no reports after an expose";
        const std::vector<std::string> problems =
            pictureAfterRedraws(session, width, height, documentedPixel);
        EXPECT_TRUE(problems.empty()) << width << "x" << height << ":\n" << joined(problems);
    }

    ViewerSession session;
};

TEST(DocumentedView, PutsTheCornersWhereTheViewSays)
{
    // The normalized device coordinates of a square window, from the pixel positions.
    auto ndc = [](double x, double y, double z) {
        Pixel p = documentedPixel(x, y, z, 300, 300);
        return std::make_pair(p.x / 150 - 1, 1 - p.y / 150);
    };
    auto blue = ndc(0, 0, 54), red = ndc(16, 0, 30);
    EXPECT_NEAR(blue.first, -0.82, 0.005);
    EXPECT_NEAR(blue.second, -0.50, 0.005);
    EXPECT_NEAR(red.first, 0.11, 0.005);
    EXPECT_NEAR(red.second, -0.39, 0.005);
    for (const auto& corner : FACE) {
        for (double z : {30.0, 54.0}) {
            auto p = ndc(corner[0], corner[1], z);
            EXPECT_TRUE(p.first >= -0.83 && p.first <= 0.12 && p.second >= -0.86 &&
                        p.second <= 0.15)
                << corner[0] << ", " << corner[1] << ", " << z;
        }
    }
}

struct WindowSize {
    int width, height;
};

void PrintTo(const WindowSize& size, std::ostream* out)
{
    *out << size.width << "x" << size.height;
}

class ViewerWindowSize : public ViewerWindow, public testing::WithParamInterface<WindowSize> {};

TEST_P(ViewerWindowSize, ShowsTheHouseWhereTheViewPutsIt)
{
    const WindowSize size = GetParam();
    if (size.width != 300 || size.height != 300) {
        session.client.resize(session.window, size.width, size.height);
        ASSERT_TRUE(session.client.waitForGeometry(session.window, 0, 0, size.width,
                                                   size.height, 10s));
    }
    expectHouseDrawn(size.width, size.height);
    EXPECT_TRUE(session.viewer->running());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ViewerWindowSize,
                         testing::Values(WindowSize{300, 300}, WindowSize{600, 300},
                                         WindowSize{300, 600}),
                         [](const testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST_F(ViewerWindow, PrintsOneWholeSetOfReportsPerRedraw)
{
    ASSERT_TRUE(waitUntil([&] { return session.reportSets() >= 1; }, 10s));
    session.waitForQuiet();
    const int settled = session.reportSets();
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(session.redraw()) << "no reports after forced redraw " << i;
        EXPECT_EQ(session.reportSets(), settled + i) << "after forced redraw " << i;
    }
    session.waitForQuiet();
    EXPECT_EQ(session.viewer->stdoutText(), reportSetsText(settled + 3));
}

TEST_F(ViewerWindow, ClosingTheWindowEndsTheViewerCleanly)
{
    ASSERT_TRUE(waitUntil([&] { return session.reportSets() >= 1; }, 10s));
    session.client.requestClose(session.window);
    int status = session.viewer->waitForExit(10s);
    ASSERT_NE(status, -1) << "still running after WM_DELETE_WINDOW";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_EQ(session.viewer->stdoutText(), reportSetsText(session.reportSets()));
    EXPECT_GE(session.reportSets(), 1);
}

// Starts view-steps FILE --show in session, whose reports are what view-steps FILE prints;
// what went wrong, or an empty string.
std::string startShow(ViewerSession& session, const std::string& file, const std::string& title)
{
    ChildProcess plain({VIEW_STEPS_PATH, file}, "", VIEWER_ENV);
    if (plain.waitForExit(10s) == -1 || plain.stdoutText().empty()) return "no reports from " + file;
    session.setText = plain.stdoutText();
    return session.start({VIEW_STEPS_PATH, file, "--show"}, VIEWER_ENV, 10s, title);
}

// The window resized to each size in turn, redrawn, and its picture where project puts
// the house.
void expectPicturesAt(ViewerSession& session, const std::vector<WindowSize>& sizes,
                      const Projection& project)
{
    for (WindowSize size : sizes) {
        session.client.resize(session.window, size.width, size.height);
        ASSERT_TRUE(session.client.waitForGeometry(session.window, 0, 0, size.width,
                                                   size.height, 10s));
        ASSERT_TRUE(session.redraw()) << "no reports after an expose";
        std::vector<std::string> problems =
            pictureAfterRedraws(session, size.width, size.height, project);
        EXPECT_TRUE(problems.empty()) << size.width << "x" << size.height << ":\n"
                                      << joined(problems);
    }
}

// view-steps --show: house-viewer's window for the user's view, under its own title.
TEST(ViewStepsWindow, DrawsTheHouseThroughTheFilesViewAndPrintsItsReports)
{
    ViewerSession session;
    ASSERT_EQ(startShow(session, EXAMPLES_DIR "/oblique.view", "view-steps: oblique.view"), "");
    expectPicturesAt(session, {{300, 300}, {600, 300}}, obliquePixel);
    session.waitForQuiet();
    std::string sets;
    for (int i = 0; i < session.reportSets(); ++i) sets += session.setText;
    EXPECT_EQ(session.viewer->stdoutText(), sets);
    // The built-in view is titled as such.
    ViewerSession builtIn;
    EXPECT_EQ(builtIn.start({VIEW_STEPS_PATH, "--show"}, VIEWER_ENV, 10s, "view-steps: built-in"), "");
}

// A view window 24 wide and 32 tall: vrp (8, 8, 54), vpn (0, 0, 1), vup (0, 1, 0), so
// u = x - 8, v = y - 8 and n = z - 54; DOP = CW - prp = (5, 5, -50) shears u and v by
// 0.1 per unit of n, so that the red face shows beside the blue one.
const char TALL_VIEW[] = "vrp 8 8 54\nvpn 0 0 1\nvup 0 1 0\nprp -5 -5 50\n"
                         "window -12 12 -16 16\nfront 10\nback -30\nkind 1\n";

// Where TALL_VIEW puts a world point when the picture keeps the view window's aspect 3:4:
// the largest 3:4 rectangle that fits the window, centred, shows u in [-12, 12] and
// v in [-16, 16].
Pixel tallPixel(double x, double y, double z, int width, int height)
{
    const double aspect = 24.0 / 32.0;
    const double tall = std::min(static_cast<double>(height), width / aspect);
    const double u = x - 8 + 0.1 * (z - 54), v = y - 8 + 0.1 * (z - 54);
    return {width / 2.0 + u / 12 * aspect * tall / 2, height / 2.0 - v / 16 * tall / 2};
}

TEST(ViewStepsWindow, KeepsTheViewWindowsAspect)
{
    const std::string file = testing::TempDir() + "tall.view";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(TALL_VIEW, f);
    std::fclose(f);
    ViewerSession session;
    ASSERT_EQ(startShow(session, file, "view-steps: tall.view"), "");
    // At first 3:4 at house-viewer's 300 pixels along the longer side; then, widened, the
    // picture keeps 3:4 in the middle instead of stretching.
    EXPECT_EQ(session.client.size(session.window), std::make_pair(225, 300));
    expectPicturesAt(session, {{225, 300}, {450, 300}}, tallPixel);
}

TEST(ViewerWithoutDisplay, SaysSoInTheUsersLanguage)
{
    // An unset DISPLAY, and one that names a server nobody runs (a display number
    // far above any that Xvfb hands out here): one line, in English or in Spanish.
    struct Case {
        std::string display;
        std::vector<std::string> language;
        std::string err;
    } cases[] = {
        {"", {}, "house-viewer needs an X display: cannot open display (DISPLAY is not set)\n"},
        {":4093", {}, "house-viewer needs an X display: cannot open display \":4093\"\n"},
        {"", {"LANGUAGE=es"},
         "house-viewer necesita una pantalla X: no se puede abrir la pantalla (DISPLAY no está "
         "definida)\n"},
        {":4093", {"LANG=es_ES.UTF-8"},
         "house-viewer necesita una pantalla X: no se puede abrir la pantalla \":4093\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("DISPLAY=" + c.display + (c.language.empty() ? "" : " " + c.language[0]));
        std::vector<std::string> environment = VIEWER_ENV;
        environment.insert(environment.end(), c.language.begin(), c.language.end());
        ChildProcess viewer({HOUSE_VIEWER_PATH}, c.display, environment);
        int status = viewer.waitForExit(10s);
        ASSERT_NE(status, -1) << "still running with no display";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
        EXPECT_EQ(viewer.stderrText(), c.err);
        EXPECT_EQ(viewer.stdoutText(), "");
    }
}

TEST(ViewerCommandLine, HelpAndVersionAnswerWithoutAWindow)
{
    // Anywhere on the command line, before GLUT sees it: no display is needed.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> language;
        std::string out;  // its first line
    } cases[] = {
        {{"--help"}, {}, "Usage: house-viewer [GLUT OPTIONS]\n"},
        {{"-geometry", "300x300", "--help"}, {}, "Usage: house-viewer [GLUT OPTIONS]\n"},
        {{"--help"}, {"LANGUAGE=es"}, "Uso: house-viewer [OPCIONES DE GLUT]\n"},
        {{"--version"}, {}, "house-viewer 1.0.0\n"},
        {{"--version"}, {"LANGUAGE=es"}, "house-viewer 1.0.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + (c.language.empty() ? "" : " " + c.language[0]));
        std::vector<std::string> argv = {HOUSE_VIEWER_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::vector<std::string> environment = VIEWER_ENV;
        environment.insert(environment.end(), c.language.begin(), c.language.end());
        ChildProcess viewer(argv, "", environment);
        int status = viewer.waitForExit(10s);
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        EXPECT_EQ(viewer.stdoutText().substr(0, viewer.stdoutText().find('\n') + 1), c.out);
        EXPECT_EQ(viewer.stderrText(), "");
        if (c.args.back() == "--help") {
            const std::string help = viewer.stdoutText();
            EXPECT_NE(help.find("  --version "), std::string::npos) << help;
            EXPECT_NE(help.find("-display"), std::string::npos) << help;
        } else {
            EXPECT_EQ(viewer.stdoutText(), c.out);
        }
    }
}

}  // namespace
