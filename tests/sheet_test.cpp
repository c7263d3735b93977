// The sheet of stages: its geometry as pure functions, and the file view-steps --stages
// writes, looked at pixel by pixel.
#include "run_command.h"

#include "example_views.h"
#include "sheet_layout.h"
#include "stages.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using example_views::ABOVE;
using example_views::HOUSE;
using example_views::OBLIQUE;

std::vector<StageDrawing> stagesOf(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method)
{
    return drawView(view, kind, method).stages;
}

bool isVolume(Ink ink)
{
    return ink == Ink::VolumeFront || ink == Ink::VolumeBack || ink == Ink::VolumeSide;
}

bool isHouse(Ink ink)
{
    return ink == Ink::HouseNear || ink == Ink::HouseFar || ink == Ink::HouseNearOutside ||
           ink == Ink::HouseFarOutside;
}

TEST(StageGeometry, TheTextbookVolumeEndsOnTheCanonicalVolume)
{
    for (const ViewSpec& view : {HOUSE, OBLIQUE, ABOVE}) {
        for (ProjectionKind kind : {PROJ_PARALLEL, PROJ_PERSPECTIVE, PROJ_PERSPECTIVE_TO_PARALLEL}) {
            const std::vector<StageDrawing> stages = stagesOf(view, kind, NormalizationMethod::Textbook);
            const StageDrawing& last = stages.back();
            int endpoints = 0;
            for (const StageSegment& s : last.segments) {
                if (!isVolume(s.ink)) continue;
                for (Point3 p : {s.a, s.b}) {
                    ++endpoints;
                    SCOPED_TRACE("kind " + std::to_string(kind) + " " + last.title);
                    if (kind == PROJ_PERSPECTIVE) {
                        // The pyramid x = ±z, y = ±z; front or back plane.
                        EXPECT_NEAR(std::fabs(p.x), std::fabs(p.z), 1e-4);
                        EXPECT_NEAR(std::fabs(p.y), std::fabs(p.z), 1e-4);
                        const double zmin = -(double(view.front) - view.prp.z) /
                                            (double(view.back) - view.prp.z);
                        EXPECT_TRUE(std::fabs(p.z + 1) < 1e-4 || std::fabs(p.z - zmin) < 1e-4) << p.z;
                    } else {
                        EXPECT_NEAR(std::fabs(p.x), 1, 1e-4);
                        EXPECT_NEAR(std::fabs(p.y), 1, 1e-4);
                        EXPECT_TRUE(std::fabs(p.z + 1) < 1e-4 || std::fabs(p.z) < 1e-4) << p.z;
                    }
                }
            }
            EXPECT_EQ(endpoints, 24);  // 12 edges
        }
    }
}

TEST(StageGeometry, TheDocumentedShearLeavesTheVolumeOffTheAxis)
{
    const std::vector<StageDrawing> stages =
        stagesOf(HOUSE, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented);
    const StageDrawing& last = stages.back();
    ASSERT_EQ(last.title, "Transformacion Total ");
    ASSERT_TRUE(last.dividesByW);
    double low = INFINITY, high = -INFINITY;
    for (const StageSegment& s : last.segments) {
        if (!isVolume(s.ink)) continue;
        for (Point3 p : {s.a, s.b}) {
            low = std::min(low, p.x);
            high = std::max(high, p.x);
            EXPECT_NEAR(p.z, -1, 1e-6);  // M without front or back terms: all at z = -1
        }
    }
    // The window's centre line misses the z axis: the sides land off ±1 by the same amount.
    EXPECT_NEAR(low, -1.418, 1e-3);
    EXPECT_NEAR(high, 0.582, 1e-3);
    EXPECT_NEAR(high - low, 2, 1e-4);
}

TEST(StageGeometry, RowsFollowTheStepsWithTheirRunningProducts)
{
    struct Case {
        ProjectionKind kind;
        NormalizationMethod method;
        std::vector<std::pair<std::string, std::string>> rows;
    } cases[] = {
        {PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented,
         {{"World, before any step", ""}, {"Paso 1 T  = ", "T1"}, {"Paso 2 R  = ", "R·T1"},
          {"Paso 3 T  = ", "T2·R·T1"}, {"Paso 4 Sh = ", "SH·T2·R·T1"},
          {"Paso 5 S  = ", "S·SH·T2·R·T1"}, {"Transformacion Total ", "M·S·SH·T2·R·T1"}}},
        {PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Textbook,
         {{"World, before any step", ""}, {"Paso 1 T  = ", "T1"}, {"Paso 2 R  = ", "R·T1"},
          {"Paso 3 T  = ", "T2·R·T1"}, {"Paso 4 Sh = ", "SH·T2·R·T1"},
          {"Paso 5 S  = ", "S·SH·T2·R·T1"}, {"Paso 6 M  = ", "M·S·SH·T2·R·T1"}}},
        {PROJ_PARALLEL, NormalizationMethod::Documented,
         {{"World, before any step", ""}, {"Paso 1 T  = ", "T1"}, {"Paso 2 R  = ", "R·T1"},
          {"Paso 3 Sh = ", "SH·R·T1"}, {"Paso 4 T  = ", "Tpar·SH·R·T1"},
          {"Paso 4 S  = ", "Spar·Tpar·SH·R·T1"}}},
    };
    for (const Case& c : cases) {
        const std::vector<StageDrawing> stages = stagesOf(HOUSE, c.kind, c.method);
        ASSERT_EQ(stages.size(), c.rows.size());
        for (size_t i = 0; i < stages.size(); ++i) {
            EXPECT_EQ(stages[i].title, c.rows[i].first);
            EXPECT_EQ(stages[i].product, c.rows[i].second);
            // Only the row after M divides by w.
            EXPECT_EQ(stages[i].dividesByW, c.kind == PROJ_PERSPECTIVE_TO_PARALLEL && i + 1 == stages.size());
        }
    }
    // A view whose scale is not finite: the rows from S on cannot be drawn.
    ViewSpec empty = HOUSE;
    empty.window.umax = empty.window.umin;
    const std::vector<StageDrawing> stages =
        stagesOf(empty, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented);
    for (size_t i = 0; i < stages.size(); ++i) {
        EXPECT_EQ(stages[i].drawable, i < 5) << stages[i].title;
        EXPECT_EQ(stages[i].segments.empty(), i >= 5) << stages[i].title;
    }
}

TEST(StageGeometry, SegmentsAreClippedAtTheSmallestW)
{
    // Across w = 0: the part with w >= eps stays, its new end interpolated in homogeneous space.
    Point4 a{-2, 4, 1, -1}, b{2, 0, 3, 1};
    ASSERT_TRUE(clipToPositiveW(a, b, 0.5));
    EXPECT_DOUBLE_EQ(a.w, 0.5);
    EXPECT_DOUBLE_EQ(a.x, 1);  // t = 0.75 of the way from a to b
    EXPECT_DOUBLE_EQ(a.y, 1);
    EXPECT_DOUBLE_EQ(a.z, 2.5);
    EXPECT_DOUBLE_EQ(b.x, 2);
    Point4 c{1, 1, 1, -1}, d{1, 1, 1, 1e-9};
    EXPECT_FALSE(clipToPositiveW(c, d, 1e-6));
    Point4 e{1, 2, 3, 2}, f{3, 2, 1, 4};
    ASSERT_TRUE(clipToPositiveW(e, f, 1e-6));
    EXPECT_DOUBLE_EQ(e.w, 2);
    EXPECT_DOUBLE_EQ(f.w, 4);

    // The eye inside the house: part of it is behind the centre of projection. After M
    // nothing comes from behind w = eps, and everything drawn is finite.
    ViewSpec inside = HOUSE;
    inside.vrp = {8, 8, 42};
    inside.prp = {0, 0, 0.5f};
    inside.front = 0;
    inside.back = -20;
    for (NormalizationMethod method : {NormalizationMethod::Documented, NormalizationMethod::Textbook}) {
        const std::vector<StageDrawing> stages = stagesOf(inside, PROJ_PERSPECTIVE_TO_PARALLEL, method);
        const StageDrawing& last = stages.back();
        int house = 0, worldHouse = 0;
        for (const StageSegment& s : last.segments) {
            for (Point3 p : {s.a, s.b}) {
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            }
            house += isHouse(s.ink);
        }
        for (const StageSegment& s : stages[0].segments) worldHouse += isHouse(s.ink);
        // Some pieces of the house are dropped, not all.
        EXPECT_GT(house, 0);
        EXPECT_LT(house, worldHouse);
    }
}

// ---- The file ---------------------------------------------------------------------


std::string freshDir(const std::string& name)
{
    const std::string dir = testing::TempDir() + name;
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    return dir;
}

std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Rgb {
    int r, g, b;
};

class Png {
public:
    explicit Png(const std::string& path)
        : surface_(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy)
    {
    }
    bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }
    Rgb at(int x, int y) const
    {
        const unsigned char* data = cairo_image_surface_get_data(surface_.get());
        const int stride = cairo_image_surface_get_stride(surface_.get());
        uint32_t pixel;
        std::memcpy(&pixel, data + y * stride + 4 * x, 4);
        return {static_cast<int>(pixel >> 16 & 0xff), static_cast<int>(pixel >> 8 & 0xff),
                static_cast<int>(pixel & 0xff)};
    }

private:
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface_;
};

bool isRed(Rgb c) { return c.r > 200 && c.g < 80 && c.b < 80; }
bool isBlue(Rgb c) { return c.b > 200 && c.r < 80 && c.g < 80; }
bool isGreen(Rgb c) { return c.g > 120 && c.r < 60 && c.b < 60; }
bool isGrey(Rgb c, int low, int high)
{
    return c.r >= low && c.r <= high && std::abs(c.r - c.g) < 6 && std::abs(c.r - c.b) < 6;
}
bool isWhite(Rgb c) { return c.r == 255 && c.g == 255 && c.b == 255; }

template <typename Test>
bool drawnNear(const Png& png, SheetPoint p, int radius, Test test)
{
    for (int y = int(p.y) - radius; y <= int(p.y) + radius; ++y) {
        for (int x = int(p.x) - radius; x <= int(p.x) + radius; ++x) {
            if (x >= 0 && y >= 0 && x < png.width() && y < png.height() && test(png.at(x, y))) return true;
        }
    }
    return false;
}

double distanceToSegment(SheetPoint p, SheetPoint a, SheetPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

TEST(SheetLayout, PanelsAndPagesWorkedOutByHand)
{
    const ViewDrawing drawing = drawView(HOUSE, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented);
    // Three panels across, a margin of 20 and gaps of 20 units at 1500 (scaled with the width):
    // at 1500, (1500 - 4·20) / 3 = 473.33 wide, at x = 20, 513.33 and 1006.67, 3/4 as high;
    // at 600, (600 - 4·8) / 3 = 189.33 wide at x = 8, 205.33 and 402.67. A row's title band
    // is 34 units high at 1500 (twice the 17-unit title) and 20 at 600 (twice the 10 px floor).
    struct Case {
        double width;
        double x[3];
        double panelWidth, titleHeight, gap;
    } cases[] = {
        {1500, {20, 513.333333, 1006.666667}, 473.333333, 34, 20},
        {600, {8, 205.333333, 402.666667}, 189.333333, 20, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        const SheetLayout layout = layoutSheet(drawing, c.width, SCREEN_MIN_TEXT);
        ASSERT_EQ(layout.rows.size(), 7u);
        for (size_t r = 0; r < layout.rows.size(); ++r) {
            const SheetLayout::Row& row = layout.rows[r];
            EXPECT_NEAR(row.titleBand.height, c.titleHeight, 1e-9);
            for (int p = 0; p < 3; ++p) {
                EXPECT_NEAR(row.panels[p].x, c.x[p], 1e-6);
                EXPECT_NEAR(row.panels[p].width, c.panelWidth, 1e-6);
                EXPECT_NEAR(row.panels[p].height, 0.75 * c.panelWidth, 1e-6);
                EXPECT_NEAR(row.panels[p].y, row.titleBand.y + c.titleHeight, 1e-9);
            }
            if (r > 0) {
                const SheetLayout::Row& above = layout.rows[r - 1];
                EXPECT_NEAR(row.titleBand.y, above.titleBand.y + c.titleHeight + 0.75 * c.panelWidth + c.gap, 1e-6);
            }
        }
    }

    // A row that ends exactly at the page's height fits on it; a hair less and it goes over.
    const SheetLayout layout = layoutSheet(drawing, 1500, SCREEN_MIN_TEXT);
    const SheetLayout::Row& second = layout.rows[1];
    const double exact = second.panels[0].y + second.panels[0].height - layout.heading.y;
    const std::vector<SheetPage> fit = paginateSheet(layout, exact);
    EXPECT_EQ(fit[0].endRow, 2u);
    const std::vector<SheetPage> over = paginateSheet(layout, std::nextafter(exact, 0.0));
    EXPECT_EQ(over[0].endRow, 1u);
    // Every later page begins with the legend's band, then whole rows, within the page.
    const double legend = layout.legendBottom - layout.legendTop;
    EXPECT_GT(legend, 25);
    for (const std::vector<SheetPage>& pages : {fit, over}) {
        for (size_t i = 1; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].firstRow, pages[i - 1].endRow);
            EXPECT_NEAR(pages[i].top, layout.rows[pages[i].firstRow].titleBand.y - legend, 1e-9);
            EXPECT_TRUE(pages[i].bottom - pages[i].top <= exact || pages[i].endRow == pages[i].firstRow + 1);
        }
        EXPECT_EQ(pages.back().endRow, 7u);
    }
}

TEST(StagesSheet, DrawsEachRowWhereTheLayoutPutsIt)
{
    const std::string dir = freshDir("sheet-png");
    const std::string path = dir + "/built-in.png";
    CommandResult r = viewSteps({"--stages", path});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The reports are the same as without the sheet.
    EXPECT_EQ(r.out, viewSteps({}).out);
    EXPECT_EQ(r.err, "");
    Png png(path);
    ASSERT_TRUE(png.ok());

    const ViewDrawing drawing = drawView(HOUSE, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented);
    const std::vector<StageDrawing>& stages = drawing.stages;
    const SheetLayout layout = layoutSheet(drawing, 1500, SCREEN_MIN_TEXT);
    ASSERT_EQ(png.width(), 1500);
    ASSERT_EQ(png.height(), static_cast<int>(std::ceil(layout.height)));

    const std::array<Point3, 8> volume = viewVolumeWorldCorners(HOUSE, PROJ_PERSPECTIVE_TO_PARALLEL);
    for (int row : {0, 2, 4, 6}) {
        const StageDrawing& stage = stages[static_cast<size_t>(row)];
        auto inRow = [&](Point3 world) {
            Point4 h = transformPoint(stage.matrix, world);
            return stage.dividesByW ? divideByW(h) : Point3{h.x, h.y, h.z};
        };
        for (SheetPanel panel : {PANEL_TOP, PANEL_SIDE, PANEL_CABINET}) {
            SCOPED_TRACE("row " + std::to_string(row) + " panel " + std::to_string(panel));
            auto at = [&](Point3 world) { return sheetPosition(layout, row, panel, inRow(world)); };
            // After the documented M everything has z = -1: the top and side views see the
            // house edge-on, its lines on top of each other.
            const bool edgeOn = row == 6 && panel != PANEL_CABINET;
            // House corners on the red face, and the middle of the blue face's ridge edge
            // in the views that do not see it edge-on.
            EXPECT_TRUE(drawnNear(png, at({16, 0, 30}), 2, isRed) || edgeOn);
            EXPECT_TRUE(drawnNear(png, at({0, 10, 30}), 2, isRed) || edgeOn);
            if (panel != PANEL_TOP && !edgeOn) {
                EXPECT_TRUE(drawnNear(png, at({12, 13, 54}), 2, isBlue));
            }
            // The volume's back corners in light grey, away from the last row where the
            // canonical volume is drawn over them.
            if (row != 6) {
                for (size_t corner : {4u, 6u}) {
                    EXPECT_TRUE(drawnNear(png, at(volume[corner]), 2,
                                          [](Rgb c) { return isGrey(c, 150, 200); }))
                        << "back corner " << corner;
                }
            }
            // The background: every point of a coarse grid that is away from all lines,
            // labels, the axes and the eye is white.
            const SheetRect& box = layout.rows[static_cast<size_t>(row)].panels[panel];
            const SheetPoint origin = sheetPosition(layout, row, panel, {0, 0, 0});
            bool eyeShown = false;
            Point3 eyeAt{};
            for (const StageMark& m : stage.marks) {
                if (m.label == "PRP") {
                    eyeShown = true;
                    eyeAt = m.at;
                }
            }
            const SheetPoint eye = sheetPosition(layout, row, panel, eyeAt);
            int checked = 0;
            for (double y = box.y + 30; y < box.y + box.height - 4; y += 9) {
                for (double x = box.x + 4; x < box.x + box.width - 4; x += 9) {
                    const SheetPoint p{x, y};
                    bool clear = std::hypot(x - origin.x, y - origin.y) > 0.25 * box.height &&
                                 (!eyeShown || std::hypot(x - eye.x, y - eye.y) > 40);
                    for (const StageSegment& s : stage.segments) {
                        clear = clear && distanceToSegment(p, sheetPosition(layout, row, panel, s.a),
                                                           sheetPosition(layout, row, panel, s.b)) > 6;
                    }
                    if (!clear) continue;
                    ++checked;
                    EXPECT_TRUE(isWhite(png.at(int(x), int(y)))) << "at " << x << ", " << y;
                }
            }
            EXPECT_GT(checked, 50);
        }
    }
    // Green for the window in the world row, and the canonical volume in the last row.
    const ViewWindow& w = HOUSE.window;
    EXPECT_TRUE(drawnNear(png, sheetPosition(layout, 0, PANEL_CABINET, viewToWorld(HOUSE, {w.umin, 15, 0})),
                          2, isGreen));
    EXPECT_TRUE(drawnNear(png, sheetPosition(layout, 6, PANEL_CABINET, {1, 1, -1}), 3, [](Rgb c) {
        return c.r > 100 && c.b > 100 && c.g < 60;
    }));
}

TEST(StagesSheet, DrawsTheHouseOutsideTheVolumeFaint)
{
    // The built-in house's edge x = 16, y = 0 leaves the volume through the front plane
    // n = (x - 16 + z - 54)/sqrt 2 = -1 at z = 54 - sqrt 2 = 52.59: solid red before, faint
    // after, in the cabinet view of the world and of the textbook's last row alike.
    const std::string dir = freshDir("sheet-clip");
    ASSERT_EQ(viewSteps({"--method", "textbook", "--stages", dir + "/clip.png"}).exitStatus, 0);
    Png png(dir + "/clip.png");
    ASSERT_TRUE(png.ok());
    const ViewDrawing drawing = drawView(HOUSE, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Textbook);
    const SheetLayout layout = layoutSheet(drawing, 1500, SCREEN_MIN_TEXT);
    auto isFaintRed = [](Rgb c) { return c.r > 240 && c.g > 120 && c.g < 200 && std::abs(c.g - c.b) < 20; };
    for (int row : {0, 6}) {
        const StageDrawing& stage = drawing.stages[static_cast<size_t>(row)];
        auto at = [&](Point3 world) {
            const Point4 h = transformPoint(stage.matrix, world);
            const Point3 p = stage.dividesByW ? divideByW(h) : Point3{h.x, h.y, h.z};
            return sheetPosition(layout, row, PANEL_CABINET, p);
        };
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_TRUE(drawnNear(png, at({16, 0, 41}), 1, isRed));
        EXPECT_TRUE(drawnNear(png, at({16, 0, 53.3}), 1, isFaintRed));
        EXPECT_FALSE(drawnNear(png, at({16, 0, 53.3}), 1, isRed));
    }
}

TEST(StagesSheet, WritesSvgAndPdfAndScalesWithSize)
{
    const std::string dir = freshDir("sheet-formats");
    for (const std::string method : {"documented", "textbook"}) {
        CommandResult svg = viewSteps({"--method", method, "--stages", dir + "/s.svg"});
        ASSERT_EQ(svg.exitStatus, 0) << svg.err;
        CommandResult xml = runCommand({"/usr/bin/xmllint", "--noout", dir + "/s.svg"});
        EXPECT_EQ(xml.exitStatus, 0) << xml.err;
        EXPECT_NE(fileText(dir + "/s.svg").find("<svg"), std::string::npos);

        CommandResult pdf = viewSteps({"--method", method, "--kind", "2", "--stages", dir + "/s.pdf"});
        ASSERT_EQ(pdf.exitStatus, 0) << pdf.err;
        CommandResult info = runCommand({"/usr/bin/pdfinfo", dir + "/s.pdf"});
        EXPECT_EQ(info.exitStatus, 0) << info.err;
        // Kind 2 has six rows: five on the first A4 page, one on the second (see PrintsOnPages).
        EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out;
    }
    CommandResult r = viewSteps({"--stages", dir + "/small.png", "--size", "600"});
    ASSERT_EQ(r.exitStatus, 0);
    Png png(dir + "/small.png");
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.width(), 600);
    // Written files are as readable as the user's umask allows, not private to the writer.
    struct stat st {};
    ASSERT_EQ(stat((dir + "/small.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~[] { mode_t m = umask(0); umask(m); return m; }());
    // Nothing else is left in the folder.
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"s.pdf", "s.svg", "small.png"}));
}

TEST(StagesSheet, BadOutputIsAnErrorAndLeavesNoFile)
{
    const std::string dir = freshDir("sheet-bad");
    std::system(("mkdir '" + dir + "/taken.png'").c_str());
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string errStart;
        long fileSizeLimit;
    } cases[] = {
        {"unknown extension", {"--stages", dir + "/sheet.gif"},
         "--stages: unknown extension in \"" + dir + "/sheet.gif\", use .png, .svg or .pdf\n", -1},
        {"no extension", {"--stages", dir + "/sheet"},
         "--stages: unknown extension in \"" + dir + "/sheet\", use .png, .svg or .pdf\n", -1},
        {"missing folder", {"--stages", dir + "/none/sheet.png"},
         "--stages: cannot write " + dir + "/none/sheet.png: No such file or directory\n", -1},
        {"folder that cannot be written", {"--stages", "/proc/sheet.png"},
         "--stages: cannot write /proc/sheet.png: ", -1},
        {"a folder in the way", {"--stages", dir + "/taken.png"},
         "--stages: cannot write " + dir + "/taken.png: it is a folder\n", -1},
        {"the disk fills up", {"--stages", dir + "/full.png"},
         "--stages: cannot write " + dir + "/full.png: File too large\n", 50000},
        {"bad size", {"--stages", dir + "/s.png", "--size", "20"},
         "--size: \"20\" is not a sheet width, use 600 to 8000\n", -1},
        {"unknown paper", {"--stages", dir + "/s.pdf", "--paper", "b5"},
         "--paper: unknown paper \"b5\", use a4 or letter\n", -1},
        {"paper for a sheet that has no pages", {"--stages", dir + "/s.png", "--paper", "letter"},
         "--paper: only with a .pdf sheet; PNG and SVG are one tall sheet\n", -1},
    };
    for (const Case& c : cases) {
        CommandResult r = viewSteps(c.args, "", c.fileSizeLimit);
        EXPECT_EQ(r.exitStatus, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << c.name << ": " << r.err;
    }
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"taken.png"});
    EXPECT_EQ(filesIn(dir + "/taken.png"), std::vector<std::string>{});
}

TEST(StagesSheet, NonFiniteViewsSayNotDrawable)
{
    const std::string dir = freshDir("sheet-nonfinite");
    CommandResult r = viewSteps({"--window=1,1,-5,35", "--stages", dir + "/s.svg"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "warning: the window is empty, umax = umin: the scale of x divides by umax - umin = 0\n");
    const std::string svg = fileText(dir + "/s.svg");
    // Cairo writes text as glyphs; the PDF keeps it as text, which pdftotext reads back.
    r = viewSteps({"--window=1,1,-5,35", "--stages", dir + "/s.pdf"});
    ASSERT_EQ(r.exitStatus, 0);
    CommandResult text = runCommand({"/usr/bin/pdftotext", dir + "/s.pdf", "-"});
    ASSERT_EQ(text.exitStatus, 0);
    size_t count = 0;
    for (size_t at = 0; (at = text.out.find("not drawable: non-finite matrix", at)) != std::string::npos; ++at) {
        ++count;
    }
    EXPECT_EQ(count, 6u);  // rows S and the total, three panels each
    EXPECT_FALSE(svg.empty());
}

// How often needle occurs in text.
size_t countOf(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = 0; (at = text.find(needle, at)) != std::string::npos; at += needle.size()) ++count;
    return count;
}

TEST(StagesSheet, PrintsPdfOnPagesOfWholeRows)
{
    // Worked out by hand for 1500 units wide. A4 prints 523.3 x 769.9 pt inside its half-inch
    // margins: 0.3489 pt a unit. Text held to 7 pt (20.1 units) makes a row's title band 40.1
    // units; a row is 40.1 + 355 (a panel 1420/3 wide, 3/4 as high) + 20 (gap) = 415 units,
    // 144.8 pt; the heading and the legend about 35 pt. So five rows fit the first page,
    // and the built-in view's seven rows need two pages, five and two. Letter prints 540 x
    // 720 pt, 0.36 pt a unit, rows 149 pt: four rows, then three. Kind 1 has six rows.
    const std::string dir = freshDir("sheet-pages");
    const std::string path = dir + "/pages.pdf";
    struct Case {
        std::vector<std::string> args;
        std::string pageSize;
        std::vector<size_t> rows;
    } cases[] = {
        {{}, "595.276 x 841.89 pts (A4)", {5, 2}},
        {{"--paper", "letter"}, "612 x 792 pts (letter)", {4, 3}},
        {{"--paper", "A4", "--kind", "1", "--method", "textbook"}, "595.276 x 841.89 pts (A4)", {5, 1}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--stages", path});
        CommandResult r = viewSteps(args);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        CommandResult info = runCommand({"/usr/bin/pdfinfo", path});
        EXPECT_NE(info.out.find("Pages:           " + std::to_string(c.rows.size()) + "\n"),
                  std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Page size:       " + c.pageSize + "\n"), std::string::npos) << info.out;
        for (size_t page = 0; page < c.rows.size(); ++page) {
            const std::string number = std::to_string(page + 1);
            const std::string text =
                runCommand({"/usr/bin/pdftotext", "-f", number, "-l", number, path, "-"}).out;
            SCOPED_TRACE("page " + number);
            // Every row whole: as many titles as rows, each with its three panels.
            const size_t titles = countOf(text, "World, before any step") + countOf(text, "Paso ") +
                                  countOf(text, "Transformacion Total");
            EXPECT_EQ(titles, c.rows[page]) << text;
            EXPECT_EQ(countOf(text, "top (x-z)"), c.rows[page]);
            EXPECT_EQ(countOf(text, "side (z-y)"), c.rows[page]);
            EXPECT_EQ(countOf(text, "cabinet"), c.rows[page]);
            EXPECT_EQ(countOf(text, "view-steps: built-in"), page == 0 ? 1u : 0u);
            // The legend on every page.
            for (Ink ink : SHEET_INKS) EXPECT_EQ(countOf(text, inkStyle(ink).legend), 1u) << inkStyle(ink).legend;
            EXPECT_EQ(countOf(text, "page " + number + " of " + std::to_string(c.rows.size())), 1u);
        }
        // Vector: nothing drawn as an image.
        CommandResult images = runCommand({"/usr/bin/pdfimages", "-list", path});
        EXPECT_EQ(countOf(images.out, "\n"), 2u) << images.out;  // the table's header only
    }
}

// A view changed by a flag is no longer the one its file or the built-in view gives: the
// sheet's title says "edited"; a flag that repeats a number changes nothing.
TEST(StagesSheet, TheTitleSaysAViewChangedByAFlagIsEdited)
{
    const std::string path = freshDir("sheet-title") + "/title.pdf";
    const std::string house = std::string(EXAMPLES_DIR) + "/house.view";
    const struct {
        std::vector<std::string> args;
        const char* title;
    } cases[] = {
        {{}, "view-steps: built-in, kind 3, documented method"},
        {{"--front=-1"}, "view-steps: built-in, kind 3, documented method"},
        {{"--front=-2"}, "view-steps: built-in, edited, kind 3, documented method"},
        {{house}, "view-steps: house.view, kind 3, documented method"},
        {{house, "--prp=0,25,40"}, "view-steps: house.view, edited, kind 3, documented method"},
        {{house, "--kind", "1"}, "view-steps: house.view, kind 1, documented method"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--stages", path});
        ASSERT_EQ(viewSteps(args).exitStatus, 0);
        const std::string text = runCommand({"/usr/bin/pdftotext", "-f", "1", "-l", "1", path, "-"}).out;
        EXPECT_EQ(countOf(text, c.title), 1u) << c.title << "\n" << text;
    }
}

TEST(StagesSheet, TheLegendTellsEveryInkApart)
{
    // Every ink a sheet draws is in its legend.
    for (ProjectionKind kind : {PROJ_PARALLEL, PROJ_PERSPECTIVE, PROJ_PERSPECTIVE_TO_PARALLEL}) {
        const ViewDrawing drawing = drawView(HOUSE, kind, NormalizationMethod::Textbook);
        const SheetLayout layout = layoutSheet(drawing, 1500, SCREEN_MIN_TEXT);
        for (size_t r = 0; r < drawing.stages.size(); ++r) {
            for (int p = 0; p < 3; ++p) {
                for (const PanelLine& line : panelDrawing(drawing.stages[r], layout.rows[r].requests[p]).lines) {
                    if (line.ink == Ink::Frame) continue;  // the black axes, named where drawn
                    EXPECT_NE(std::find(std::begin(SHEET_INKS), std::end(SHEET_INKS), line.ink),
                              std::end(SHEET_INKS)) << inkStyle(line.ink).legend;
                }
            }
        }
    }
    // Drawn, each swatch differs from every other in colour or in dash, on a sheet of the
    // default size and on the smallest, where the thin lines are held to a pixel and more.
    const std::string dir = freshDir("sheet-legend");
    for (int size : {1500, 600}) {
    SCOPED_TRACE("--size " + std::to_string(size));
    ASSERT_EQ(viewSteps({"--stages", dir + "/legend.png", "--size", std::to_string(size)}).exitStatus, 0);
    Png png(dir + "/legend.png");
    ASSERT_TRUE(png.ok());
    const ViewDrawing drawing = drawView(HOUSE, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented);
    const SheetLayout layout = layoutSheet(drawing, size, SCREEN_MIN_TEXT);
    ASSERT_EQ(layout.legend.size(), std::size(SHEET_INKS));
    struct Swatch {
        Rgb colour;  // its most strongly inked pixel
        bool dashed;
    };
    std::vector<Swatch> swatches;
    for (const SheetLayout::LegendEntry& e : layout.legend) {
        int bestY = 0, bestInk = -1;
        Rgb best{255, 255, 255};
        for (int y = int(e.swatch.y) - 2; y <= int(e.swatch.y) + 2; ++y) {
            for (int x = int(e.swatch.x) + 1; x < int(e.swatch.x + layout.swatchLength) - 1; ++x) {
                const Rgb c = png.at(x, y);
                const int ink = 3 * 255 - c.r - c.g - c.b;
                if (ink > bestInk) {
                    bestInk = ink;
                    best = c;
                    bestY = y;
                }
            }
        }
        ASSERT_GT(bestInk, 60) << inkStyle(e.ink).legend << " not drawn";
        bool gap = false;
        for (int x = int(e.swatch.x) + 1; x < int(e.swatch.x + layout.swatchLength) - 1; ++x) {
            gap = gap || isWhite(png.at(x, bestY));
        }
        swatches.push_back({best, gap});
    }
    for (size_t i = 0; i < swatches.size(); ++i) {
        for (size_t j = i + 1; j < swatches.size(); ++j) {
            const Rgb a = swatches[i].colour, b = swatches[j].colour;
            const int step = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            EXPECT_TRUE(step > 40 || swatches[i].dashed != swatches[j].dashed)
                << inkStyle(layout.legend[i].ink).legend << " / " << inkStyle(layout.legend[j].ink).legend;
        }
    }
    // The faint swatches near their inks, (255, 153, 153) and (153, 153, 255), somewhere along
    // the sample line: not washed out by a line thinner than a pixel.
    for (size_t i : {2u, 3u}) {
        ASSERT_TRUE(layout.legend[i].ink == Ink::HouseNearOutside || layout.legend[i].ink == Ink::HouseFarOutside);
        const Rgb c = swatches[i].colour;
        EXPECT_LE(std::min(c.r, c.b), 180) << inkStyle(layout.legend[i].ink).legend;
        EXPECT_GE(std::max(c.r, c.b), 245);
    }
    }
}

// The height in pixels of what is drawn darker than limit in the rectangle.
int inkedHeight(const Png& png, SheetRect box, int limit)
{
    int top = -1, bottom = -1;
    for (int y = int(box.y); y < int(box.y + box.height); ++y) {
        for (int x = int(box.x); x < int(box.x + box.width); ++x) {
            const Rgb c = png.at(x, y);
            if (c.r < limit && c.g < limit && c.b < limit) {
                if (top < 0) top = y;
                bottom = y;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

TEST(StagesSheet, TheSmallestSizeKeepsTextReadable)
{
    const std::string dir = freshDir("sheet-small");
    ASSERT_EQ(viewSteps({"--stages", dir + "/small.png", "--size", "600"}).exitStatus, 0);
    Png png(dir + "/small.png");
    ASSERT_TRUE(png.ok());
    const ViewDrawing drawing = drawView(HOUSE, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented);
    const SheetLayout layout = layoutSheet(drawing, 600, SCREEN_MIN_TEXT);
    ASSERT_EQ(png.height(), static_cast<int>(std::ceil(layout.height)));
    // "World, before any step" from the top of the W to the foot of the y: 0.95 of the text's
    // size, which is held to 10 px (at 600 px the row titles would be 6.8 px).
    EXPECT_GE(inkedHeight(png, layout.rows[0].titleBand, 100), 9);
    // A panel's caption, "top (x-z)": the parentheses span 1.15 of the size (4.8 px unheld).
    const SheetRect panel = layout.rows[0].panels[PANEL_TOP];
    EXPECT_GE(inkedHeight(png, {panel.x + 2, panel.y + 2, 60, 16}, 160), 10);

    // On paper no word is under 7 pt, whatever the width.
    for (const char* size : {"600", "1500", "8000"}) {
        ASSERT_EQ(viewSteps({"--stages", dir + "/small.pdf", "--size", size}).exitStatus, 0);
        const std::string boxes = runCommand({"/usr/bin/pdftotext", "-bbox", dir + "/small.pdf", "-"}).out;
        size_t words = 0;
        for (size_t at = 0; (at = boxes.find("<word ", at)) != std::string::npos; ++at) {
            double xMin, yMin, xMax, yMax;
            ASSERT_EQ(std::sscanf(boxes.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                                  &xMin, &yMin, &xMax, &yMax), 4);
            EXPECT_GE(yMax - yMin, 7) << "--size " << size << ": " << boxes.substr(at, 120);
            ++words;
        }
        EXPECT_GT(words, 100u);
    }
}

TEST(StagesSheet, ANameThatIsNotUtf8IsStillDrawn)
{
    const std::string dir = freshDir("sheet-bytes");
    const std::string view = dir + "/h\xff.view";
    std::system(("cp '" + std::string(EXAMPLES_DIR) + "/house.view' '" + view + "'").c_str());
    for (const std::string& sheet : {dir + "/s\xfe.pdf", dir + "/s\xfe.png"}) {
        CommandResult r = viewSteps({view, "--stages", sheet});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, viewSteps({}).out);
    }
    EXPECT_TRUE(Png(dir + "/s\xfe.png").ok());
    // The heading shows the byte that is not UTF-8 as \xff.
    CommandResult text = runCommand({"/usr/bin/pdftotext", dir + "/s\xfe.pdf", "-"});
    EXPECT_NE(text.out.find("view-steps: h\\xff.view, kind 3"), std::string::npos) << text.out;
}

}  // namespace
