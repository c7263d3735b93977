#include "sheet_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// The house: the pentagon at z = 30 (red) and z = 54 (blue), joined by red edges.
const double HOUSE_FACE[5][2] = {{0, 0}, {16, 0}, {16, 10}, {8, 16}, {0, 10}};
const double NEAR_Z = 30, FAR_Z = 54;

bool finiteMatrix(const Matrix4& m)
{
    for (float v : m.e) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

bool finitePoint(Point3 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A world segment as the row shows it, or nothing where it lies behind w = SHEET_MIN_W.
void addSegment(SheetStage& stage, Point3 a, Point3 b, SheetInk ink)
{
    Point4 ha = transformPoint(stage.matrix, a), hb = transformPoint(stage.matrix, b);
    if (!stage.dividesByW) {
        stage.segments.push_back({{ha.x, ha.y, ha.z}, {hb.x, hb.y, hb.z}, ink});
        return;
    }
    if (clipToPositiveW(ha, hb, SHEET_MIN_W)) {
        stage.segments.push_back({divideByW(ha), divideByW(hb), ink});
    }
}

// A segment given in the row's own frame (the canonical volume).
void addFrameSegment(SheetStage& stage, Point3 a, Point3 b)
{
    stage.segments.push_back({a, b, SheetInk::Canonical});
}

void addQuad(SheetStage& stage, const Point3* corners, SheetInk ink)
{
    for (int i = 0; i < 4; ++i) {
        addSegment(stage, corners[i], corners[(i + 1) % 4], ink);
    }
}

void addContents(SheetStage& stage, const ViewSpec& view, ProjectionKind kind)
{
    const std::array<Point3, 8> volume = viewVolumeWorldCorners(view, kind);
    addQuad(stage, &volume[4], SheetInk::VolumeBack);
    for (int i = 0; i < 4; ++i) {
        addSegment(stage, volume[static_cast<size_t>(i)], volume[static_cast<size_t>(i) + 4],
                   SheetInk::VolumeSide);
    }
    addQuad(stage, &volume[0], SheetInk::VolumeFront);
    const ViewWindow& w = view.window;
    const Point3 window[4] = {viewToWorld(view, {w.umin, w.vmin, 0}),
                              viewToWorld(view, {w.umax, w.vmin, 0}),
                              viewToWorld(view, {w.umax, w.vmax, 0}),
                              viewToWorld(view, {w.umin, w.vmax, 0})};
    addQuad(stage, window, SheetInk::Window);
    for (int i = 0; i < 5; ++i) {
        const int j = (i + 1) % 5;
        const double x = HOUSE_FACE[i][0], y = HOUSE_FACE[i][1];
        const double nx = HOUSE_FACE[j][0], ny = HOUSE_FACE[j][1];
        addSegment(stage, {x, y, FAR_Z}, {nx, ny, FAR_Z}, SheetInk::HouseFar);
        addSegment(stage, {x, y, NEAR_Z}, {nx, ny, NEAR_Z}, SheetInk::HouseNear);
        addSegment(stage, {x, y, NEAR_Z}, {x, y, FAR_Z}, SheetInk::HouseNear);
    }
    const Point4 eye = transformPoint(stage.matrix, viewToWorld(view, {view.prp.x, view.prp.y,
                                                                       view.prp.z}));
    stage.eyeShown = !stage.dividesByW || eye.w >= SHEET_MIN_W;
    stage.eye = stage.dividesByW ? divideByW(eye) : Point3{eye.x, eye.y, eye.z};
    stage.eyeShown = stage.eyeShown && finitePoint(stage.eye);
}

// The canonical volume of the kind, in the last row's frame: the unit box x, y in
// [-1, 1], z in [-1, 0] for kinds 1 and 3; for kind 2 the pyramid x = ±z, y = ±z cut at
// z = zmin and z = -1.
void addCanonical(SheetStage& stage, const ViewSpec& view, ProjectionKind kind)
{
    double nearZ = 0, farZ = -1, nearHalf = 1, farHalf = 1;
    if (kind == PROJ_PERSPECTIVE) {
        nearZ = canonicalFrontDepth(view);
        if (!std::isfinite(nearZ)) nearZ = 0;
        nearHalf = std::fabs(nearZ);
    }
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const Point3 n0{corners[i][0] * nearHalf, corners[i][1] * nearHalf, nearZ};
        const Point3 n1{corners[j][0] * nearHalf, corners[j][1] * nearHalf, nearZ};
        const Point3 f0{corners[i][0] * farHalf, corners[i][1] * farHalf, farZ};
        const Point3 f1{corners[j][0] * farHalf, corners[j][1] * farHalf, farZ};
        addFrameSegment(stage, n0, n1);
        addFrameSegment(stage, f0, f1);
        addFrameSegment(stage, n0, f0);
    }
}

// The box of what a row is about: the view volume, the window, the eye, the canonical
// volume and the origin; the house only where it stays within ten times that box, so a
// point near w = 0 cannot shrink the rest to a dot.
void rowExtent(const SheetStage& stage, SheetPanel panel, double& left, double& right,
               double& top, double& bottom)
{
    left = top = 0;
    right = bottom = 0;  // the origin is always in
    auto include = [&](Point3 p) {
        const SheetPoint q = panelCoordinates(panel, p);
        left = std::min(left, q.x);
        right = std::max(right, q.x);
        top = std::min(top, q.y);
        bottom = std::max(bottom, q.y);
    };
    for (const SheetSegment& s : stage.segments) {
        if (s.ink == SheetInk::HouseNear || s.ink == SheetInk::HouseFar) continue;
        if (finitePoint(s.a)) include(s.a);
        if (finitePoint(s.b)) include(s.b);
    }
    if (stage.eyeShown) include(stage.eye);
    const double spanX = std::max(right - left, 1e-9), spanY = std::max(bottom - top, 1e-9);
    const double l = left - 10 * spanX, r = right + 10 * spanX;
    const double t = top - 10 * spanY, b = bottom + 10 * spanY;
    for (const SheetSegment& s : stage.segments) {
        if (s.ink != SheetInk::HouseNear && s.ink != SheetInk::HouseFar) continue;
        for (Point3 p : {s.a, s.b}) {
            const SheetPoint q = panelCoordinates(panel, p);
            if (finitePoint(p) && q.x >= l && q.x <= r && q.y >= t && q.y <= b) include(p);
        }
    }
}

}  // namespace

std::vector<SheetStage> sheetStages(const ViewSpec& view, ProjectionKind kind,
                                    const ViewNormalization& n)
{
    if (kind != PROJ_PARALLEL && kind != PROJ_PERSPECTIVE) {
        kind = PROJ_PERSPECTIVE_TO_PARALLEL;
    }
    std::vector<SheetStage> stages;
    SheetStage world;
    world.title = "World, before any step";
    world.matrix = Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    world.dividesByW = false;
    stages.push_back(world);

    Matrix4 running = world.matrix;
    for (int i = 0; i < n.stepCount; ++i) {
        multiplyMatrix4(n.steps[i].matrix, running, running);
        SheetStage stage;
        stage.title = n.steps[i].title;
        stage.product = runningProductName(n, i + 1, false);
        stage.matrix = running;
        // Only the textbook's M, reported as a step, divides among the steps.
        stage.dividesByW = n.dividesByW && !n.divisionUnreported && i == n.stepCount - 1;
        stages.push_back(stage);
    }
    if (n.divisionUnreported) {
        // The documented kind 3: M is not a step; the total that carries it is a row.
        SheetStage total;
        total.title = "Transformacion Total ";
        total.product = runningProductName(n, n.stepCount, true);
        total.matrix = n.total;
        total.dividesByW = true;
        stages.push_back(total);
    }
    for (SheetStage& stage : stages) {
        stage.drawable = finiteMatrix(stage.matrix);
        stage.eyeShown = false;
        stage.eye = {0, 0, 0};
        if (stage.drawable) {
            addContents(stage, view, kind);
        }
    }
    SheetStage& last = stages.back();
    if (last.drawable) {
        addCanonical(last, view, kind);
    }
    return stages;
}

SheetPoint panelCoordinates(SheetPanel panel, Point3 p)
{
    const double half = 0.5 * std::sqrt(0.5);
    switch (panel) {
    case PANEL_TOP:
        return {p.x, p.z};
    case PANEL_SIDE:
        return {p.z, -p.y};
    case PANEL_CABINET:
        break;
    }
    return {p.x - half * p.z, -(p.y - half * p.z)};
}

SheetLayout layoutSheet(const std::vector<SheetStage>& stages, double width)
{
    SheetLayout layout;
    layout.width = width;
    const double u = width / 1500.0;
    layout.unit = u;
    const double margin = 20 * u, gap = 20 * u, titleHeight = 34 * u;
    const double panelWidth = (width - 2 * margin - 2 * gap) / 3;
    const double panelHeight = panelWidth * 0.75;
    layout.heading = {margin, margin, width - 2 * margin, 62 * u};
    double y = layout.heading.y + layout.heading.height + gap;
    for (size_t r = 0; r < stages.size(); ++r) {
        SheetLayout::Row row{};
        row.titleBand = {margin, y, width - 2 * margin, titleHeight};
        y += titleHeight;
        // One scale for the row: the largest at which each panel's contents fit its panel,
        // with a little room for the labels.
        double scale = INFINITY;
        double boxes[3][4];
        for (int p = 0; p < 3; ++p) {
            double l, rt, t, b;
            rowExtent(stages[r], static_cast<SheetPanel>(p), l, rt, t, b);
            boxes[p][0] = l;
            boxes[p][1] = rt;
            boxes[p][2] = t;
            boxes[p][3] = b;
            const double spanX = std::max(rt - l, 1e-9), spanY = std::max(b - t, 1e-9);
            scale = std::min({scale, 0.84 * panelWidth / spanX, 0.84 * panelHeight / spanY});
        }
        if (!std::isfinite(scale) || scale <= 0) scale = 1;
        row.scale = scale;
        for (int p = 0; p < 3; ++p) {
            row.panels[p] = {margin + p * (panelWidth + gap), y, panelWidth, panelHeight};
            row.middle[p] = {(boxes[p][0] + boxes[p][1]) / 2, (boxes[p][2] + boxes[p][3]) / 2};
        }
        y += panelHeight + gap;
        layout.rows.push_back(row);
    }
    layout.height = y + margin - gap;
    return layout;
}

SheetPoint sheetPosition(const SheetLayout& layout, int row, SheetPanel panel, Point3 p)
{
    const SheetLayout::Row& r = layout.rows[static_cast<size_t>(row)];
    const SheetRect& box = r.panels[panel];
    const SheetPoint q = panelCoordinates(panel, p);
    return {box.x + box.width / 2 + (q.x - r.middle[panel].x) * r.scale,
            box.y + box.height / 2 + (q.y - r.middle[panel].y) * r.scale};
}

double axisLength(const SheetLayout& layout, int row)
{
    const SheetLayout::Row& r = layout.rows[static_cast<size_t>(row)];
    return 0.2 * r.panels[0].height / r.scale;
}

SheetFormat sheetFormatOf(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return SheetFormat::Unknown;
    }
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png") return SheetFormat::Png;
    if (extension == "svg") return SheetFormat::Svg;
    if (extension == "pdf") return SheetFormat::Pdf;
    return SheetFormat::Unknown;
}
