#include "drawing.h"

#include "i18n.h"

#include <algorithm>
#include <cmath>

namespace {

// The house: the pentagon at z = 30 (near, red) and z = 54 (far, blue), joined by red edges.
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

bool isHouse(Ink ink)
{
    return ink == Ink::HouseNear || ink == Ink::HouseFar || ink == Ink::HouseNearOutside ||
           ink == Ink::HouseFarOutside;
}

bool isViewAxes(Ink ink)
{
    return ink == Ink::ViewAxes || ink == Ink::Dop;
}

Point3 lerp(Point3 a, Point3 b, double t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

Point4 lerp(Point4 a, Point4 b, double t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z),
            a.w + t * (b.w - a.w)};
}

// ---- Clipping the house against the view volume --------------------------------------

// The textbook normalization whose canonical volume the house is clipped in: the parallel
// one for kind 1, the perspective-to-parallel one (with M) for kinds 2 and 3, whose volume
// is the same.
ProjectionKind clipKindOf(ProjectionKind kind)
{
    return kind == PROJ_PARALLEL ? PROJ_PARALLEL : PROJ_PERSPECTIVE_TO_PARALLEL;
}

// Whether the textbook normalization takes the view volume onto the canonical parallel
// volume with every corner in front of the eye (w > 0): only then is "inside" the inside of
// the canonical volume. A mirrored window still has one; a volume across the eye has not.
bool volumeHasInside(const ViewSpec& view, ProjectionKind clipKind,
                     const ViewNormalization& textbook)
{
    if (!finiteMatrix(textbook.total)) return false;
    const CanonicalFit fit = canonicalFit(view, clipKind, textbook);
    bool inFront = true;
    for (const Point4& p : fit.transformed) inFront = inFront && p.w > 0;
    return inFront && fit.finite && fit.sidesLand && fit.frontLands && fit.backLands;
}

// Whether the view is well posed in double, whatever float makes of its normalization: R a
// rotation, a window and a depth of positive size, the projectors crossing the view plane,
// and for the perspective kinds the whole volume in front of the eye (n < prp.n). A front
// plane a hair in front of the eye squeezes the float normalization flat, not the volume.
bool wellPosedInDouble(const ViewSpec& view, ProjectionKind clipKind)
{
    Matrix4 r;
    viewRotationMatrix(view, r);
    const ViewWindow& w = view.window;
    const double numbers[] = {view.vrp.x, view.vrp.y, view.vrp.z, view.prp.x, view.prp.y,
                              view.prp.z, w.umin, w.umax, w.vmin, w.vmax, view.front, view.back};
    for (double x : numbers) {
        if (!std::isfinite(x)) return false;
    }
    if (!finiteMatrix(r) || !frameCheck(r).orthonormal) return false;
    if (!(w.umin < w.umax && w.vmin < w.vmax && view.back < view.front)) return false;
    return clipKind == PROJ_PARALLEL ? view.prp.z != 0 : view.prp.z > view.front;
}

// The view volume as six half-spaces of view reference coordinates (u, v, n): for each,
// the coefficients (of u, v, n and 1) of a function that is >= 0 inside and 0 on its plane.
// Parallel: the window carried along DOP = CW - prp to depth n, u - n·DOP.u/DOP.n within
// the window's u range, and likewise v; perspective: the ray from prp through the point
// meets the view plane at u0 = prp.u + (u - prp.u)·prp.n/(prp.n - n), and u0 >= umin is
// multiplied out by prp.n - n > 0 into (prp.u - umin)·(prp.n - n) + (u - prp.u)·prp.n >= 0.
// Then front >= n >= back. A mirrored window or depth range bounds the same volume.
struct VolumePlanes {
    double f[6][4];
};

VolumePlanes volumePlanes(const ViewSpec& view, ProjectionKind clipKind)
{
    const ViewWindow& w = view.window;
    const double ulo = std::min(w.umin, w.umax), uhi = std::max(w.umin, w.umax);
    const double vlo = std::min(w.vmin, w.vmax), vhi = std::max(w.vmin, w.vmax);
    const double nlo = std::min(view.front, view.back), nhi = std::max(view.front, view.back);
    const double pu = view.prp.x, pv = view.prp.y, pn = view.prp.z;
    VolumePlanes planes{};
    if (clipKind == PROJ_PARALLEL) {
        const double ku = ((ulo + uhi) / 2 - pu) / -pn, kv = ((vlo + vhi) / 2 - pv) / -pn;
        const double f[4][4] = {{1, 0, -ku, -ulo}, {-1, 0, ku, uhi},
                                {0, 1, -kv, -vlo}, {0, -1, kv, vhi}};
        std::copy(&f[0][0], &f[0][0] + 16, &planes.f[0][0]);
    } else {
        const double f[4][4] = {{pn, 0, -(pu - ulo), -ulo * pn}, {-pn, 0, pu - uhi, uhi * pn},
                                {0, pn, -(pv - vlo), -vlo * pn}, {0, -pn, pv - vhi, vhi * pn}};
        std::copy(&f[0][0], &f[0][0] + 16, &planes.f[0][0]);
    }
    const double depth[2][4] = {{0, 0, -1, nhi}, {0, 0, 1, -nlo}};
    std::copy(&depth[0][0], &depth[0][0] + 8, &planes.f[4][0]);
    return planes;
}

// A world point in view reference coordinates (u, v, n), through R's rows in double.
Point3 worldToView(const ViewSpec& view, const ViewFrame& frame, Point3 p)
{
    const Point3 d{p.x - view.vrp.x, p.y - view.vrp.y, p.z - view.vrp.z};
    auto dot = [&](Point3 axis) { return d.x * axis.x + d.y * axis.y + d.z * axis.z; };
    return {dot(frame.u), dot(frame.v), dot(frame.n)};
}

// How far a bound may fall below 0 with the point still on its plane: the float numbers of
// the view and of R carry about 6e-8 of each term, so a millionth of the terms' sizes at
// either end. The volume is closed: a face lying on one of its planes is inside.
constexpr double ON_PLANE = 1e-6;

// The part [t0, t1] of the world segment a-b inside the view volume, in (u, v, n) in double:
// each bound is linear in the point, which is linear in the world parameter t, so each cuts
// t at one value (Liang and Barsky). False when no part of positive length is inside.
bool insideRange(const ViewSpec& view, const VolumePlanes& planes, Point3 a, Point3 b,
                 double& t0, double& t1)
{
    const ViewFrame frame = viewFrame(view);
    const Point3 va = worldToView(view, frame, a), vb = worldToView(view, frame, b);
    t0 = 0;
    t1 = 1;
    for (const auto& f : planes.f) {
        auto terms = [&](Point3 p) {
            return std::fabs(f[0] * p.x) + std::fabs(f[1] * p.y) + std::fabs(f[2] * p.z) +
                   std::fabs(f[3]);
        };
        const double slack = ON_PLANE * std::max(terms(va), terms(vb));
        const double fa = f[0] * va.x + f[1] * va.y + f[2] * va.z + f[3];
        const double fb = f[0] * vb.x + f[1] * vb.y + f[2] * vb.z + f[3];
        if (!std::isfinite(fa) || !std::isfinite(fb) || !std::isfinite(slack)) return false;
        const bool aIn = fa >= -slack, bIn = fb >= -slack;
        if (!aIn && !bIn) return false;
        if (aIn && bIn) continue;
        // Where this bound is 0; the end inside may lie a hair outside, on the plane.
        const double t = std::clamp(fa / (fa - fb), 0.0, 1.0);
        if (!aIn) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
    }
    return t1 - t0 > 1e-12;
}

// One house edge, cut into its pieces inside (solid) and outside (faint); the faint ones
// into faint, the solid one into solid.
void addHouseEdge(Point3 a, Point3 b, bool far, const ViewSpec& view, const VolumePlanes* clip,
                  std::vector<StageSegment>& faint, std::vector<StageSegment>& solid)
{
    const Ink in = far ? Ink::HouseFar : Ink::HouseNear;
    const Ink out = far ? Ink::HouseFarOutside : Ink::HouseNearOutside;
    double t0 = 0, t1 = 0;
    if (clip == nullptr || !insideRange(view, *clip, a, b, t0, t1)) {
        faint.push_back({a, b, out});
        return;
    }
    const Point3 p0 = lerp(a, b, t0), p1 = lerp(a, b, t1);
    if (t0 > 0) faint.push_back({a, p0, out});
    solid.push_back({p0, p1, in});
    if (t1 < 1) faint.push_back({p1, b, out});
}

// The house's fifteen edges, clipped when clip is given, faint pieces first.
void addHouse(ViewDrawing& drawing, const ViewSpec& view, const VolumePlanes* clip)
{
    std::vector<StageSegment> faint, solid;
    for (int i = 0; i < 5; ++i) {
        const int j = (i + 1) % 5;
        const double x = HOUSE_FACE[i][0], y = HOUSE_FACE[i][1];
        const double nx = HOUSE_FACE[j][0], ny = HOUSE_FACE[j][1];
        addHouseEdge({x, y, FAR_Z}, {nx, ny, FAR_Z}, true, view, clip, faint, solid);
        addHouseEdge({x, y, NEAR_Z}, {nx, ny, NEAR_Z}, false, view, clip, faint, solid);
        addHouseEdge({x, y, NEAR_Z}, {x, y, FAR_Z}, false, view, clip, faint, solid);
    }
    drawing.houseInside = !solid.empty();
    drawing.world.insert(drawing.world.end(), faint.begin(), faint.end());
    drawing.world.insert(drawing.world.end(), solid.begin(), solid.end());
}

// ---- The view's own elements, in the world ---------------------------------------------

void addQuad(std::vector<StageSegment>& out, const Point3* corners, Ink ink)
{
    for (int i = 0; i < 4; ++i) out.push_back({corners[i], corners[(i + 1) % 4], ink});
}

// The view volume, the window, u, v, n at vrp, the DOP and the PRP.
void addViewElements(ViewDrawing& drawing, const ViewSpec& view, ProjectionKind kind)
{
    std::vector<StageSegment>& out = drawing.world;
    const std::array<Point3, 8> volume = viewVolumeWorldCorners(view, kind);
    addQuad(out, &volume[4], Ink::VolumeBack);
    for (size_t i = 0; i < 4; ++i) out.push_back({volume[i], volume[i + 4], Ink::VolumeSide});
    addQuad(out, &volume[0], Ink::VolumeFront);
    const ViewWindow& w = view.window;
    const Point3 window[4] = {viewToWorld(view, {w.umin, w.vmin, 0}),
                              viewToWorld(view, {w.umax, w.vmin, 0}),
                              viewToWorld(view, {w.umax, w.vmax, 0}),
                              viewToWorld(view, {w.umin, w.vmax, 0})};
    addQuad(out, window, Ink::Window);

    // u, v, n from vrp, three tenths of the window's larger side long.
    double length = 0.3 * std::max(std::fabs(double(w.umax) - w.umin),
                                   std::fabs(double(w.vmax) - w.vmin));
    if (!std::isfinite(length) || length <= 0) length = 1;
    const Point3 origin = viewToWorld(view, {0, 0, 0});
    const Point3 tips[3] = {viewToWorld(view, {length, 0, 0}),
                            viewToWorld(view, {0, length, 0}),
                            viewToWorld(view, {0, 0, length})};
    const char* const names[3] = {"u", "v", "n"};
    for (int a = 0; a < 3; ++a) {
        out.push_back({origin, tips[a], Ink::ViewAxes});
        drawing.worldMarks.push_back({tips[a], Ink::ViewAxes, 0, names[a], 3, -3, 12});
    }

    const Point3 prp = viewToWorld(view, {view.prp.x, view.prp.y, view.prp.z});
    const Point3 centre = viewToWorld(view, {(double(w.umin) + w.umax) / 2,
                                             (double(w.vmin) + w.vmax) / 2, 0});
    out.push_back({prp, centre, Ink::Dop});
    drawing.worldMarks.push_back({lerp(prp, centre, 0.5), Ink::Dop, 0, "DOP", 4, -4, 12});
    drawing.worldMarks.push_back({prp, Ink::Frame, 4, "PRP", 6, -6, 12});
}

// The canonical volume of the kind, in the last stage's frame: the unit box x, y in
// [-1, 1], z in [-1, 0] for kinds 1 and 3; for kind 2 the pyramid x = ±z, y = ±z cut at
// z = zmin and z = -1.
std::vector<StageSegment> canonicalVolume(const ViewSpec& view, ProjectionKind kind)
{
    double nearZ = 0, farZ = -1, nearHalf = 1, farHalf = 1;
    if (kind == PROJ_PERSPECTIVE) {
        nearZ = canonicalFrontDepth(view);
        if (!std::isfinite(nearZ)) nearZ = 0;
        nearHalf = std::fabs(nearZ);
    }
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<StageSegment> out;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const Point3 n0{corners[i][0] * nearHalf, corners[i][1] * nearHalf, nearZ};
        const Point3 n1{corners[j][0] * nearHalf, corners[j][1] * nearHalf, nearZ};
        const Point3 f0{corners[i][0] * farHalf, corners[i][1] * farHalf, farZ};
        const Point3 f1{corners[j][0] * farHalf, corners[j][1] * farHalf, farZ};
        out.push_back({n0, n1, Ink::Canonical});
        out.push_back({f0, f1, Ink::Canonical});
        out.push_back({n0, f0, Ink::Canonical});
    }
    return out;
}

// ---- The stages ----------------------------------------------------------------------

// The stages' titles, products and matrices, without their contents: the world, then one
// per reported step, and for the documented kind 3 the total that carries M.
std::vector<StageDrawing> stageFrames(const ViewNormalization& n)
{
    std::vector<StageDrawing> stages;
    StageDrawing world;
    world.title = _("World, before any step");
    world.matrix = Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    stages.push_back(world);
    Matrix4 running = world.matrix;
    for (int i = 0; i < n.stepCount; ++i) {
        multiplyMatrix4(n.steps[i].matrix, running, running);
        StageDrawing stage;
        stage.title = n.steps[i].title;
        stage.product = runningProductName(n, i + 1, false);
        stage.matrix = running;
        // Only the textbook's M, reported as a step, divides among the steps.
        stage.dividesByW = n.dividesByW && !n.divisionUnreported && i == n.stepCount - 1;
        stages.push_back(stage);
    }
    if (n.divisionUnreported) {
        StageDrawing total;
        total.title = "Transformacion Total ";
        total.product = runningProductName(n, n.stepCount, true);
        total.matrix = n.total;
        total.dividesByW = true;
        stages.push_back(total);
    }
    for (StageDrawing& stage : stages) stage.drawable = finiteMatrix(stage.matrix);
    return stages;
}

// A world segment through one stage: its homogeneous ends, and the part [lo, hi] of it the
// stage shows (all of it, unless the stage divides and part of it is behind w = min).
struct Carried {
    Point4 a, b;
    double lo, hi;
    bool shown;
};

Carried carry(const StageDrawing& stage, Point3 a, Point3 b)
{
    Carried c{transformPoint(stage.matrix, a), transformPoint(stage.matrix, b), 0, 1, true};
    if (!stage.dividesByW) return c;
    const bool aIn = c.a.w >= DRAWING_MIN_W, bIn = c.b.w >= DRAWING_MIN_W;
    if (aIn && bIn) return c;
    if (!aIn && !bIn) {
        c.shown = false;
        return c;
    }
    // w is linear along the homogeneous segment, where straight lines stay straight.
    const double t = (DRAWING_MIN_W - c.a.w) / (c.b.w - c.a.w);
    (aIn ? c.hi : c.lo) = t;
    return c;
}

// The point at t of a carried segment, as the stage shows it.
Point3 shownPoint(const StageDrawing& stage, const Carried& c, double t)
{
    const Point4 h = t == 0 ? c.a : t == 1 ? c.b : lerp(c.a, c.b, t);
    return stage.dividesByW ? divideByW(h) : Point3{h.x, h.y, h.z};
}

// A world point as the stage shows it; false when it is behind w = min.
bool shownMark(const StageDrawing& stage, Point3 p, Point3& out)
{
    const Point4 h = transformPoint(stage.matrix, p);
    if (stage.dividesByW && !(h.w >= DRAWING_MIN_W)) return false;
    out = stage.dividesByW ? divideByW(h) : Point3{h.x, h.y, h.z};
    return finitePoint(out);
}

// The world pieces through carryPiece (false: not shown) into out, in their order, the
// canonical volume put after everything but the house when withCanonical.
template <typename CarryPiece>
void addPieces(const ViewDrawing& drawing, bool withCanonical, std::vector<StageSegment>& out,
               CarryPiece carryPiece)
{
    for (const StageSegment& w : drawing.world) {
        if (withCanonical && isHouse(w.ink)) {
            out.insert(out.end(), drawing.canonical.begin(), drawing.canonical.end());
            withCanonical = false;
        }
        StageSegment shown{w.a, w.b, w.ink};
        if (carryPiece(w, shown)) out.push_back(shown);
    }
    if (withCanonical) out.insert(out.end(), drawing.canonical.begin(), drawing.canonical.end());
}

// The stage's segments and marks from the world pieces.
void fillStage(StageDrawing& stage, const ViewDrawing& drawing, bool withCanonical)
{
    addPieces(drawing, withCanonical, stage.segments,
              [&](const StageSegment& w, StageSegment& shown) {
                  const Carried c = carry(stage, w.a, w.b);
                  shown.a = shownPoint(stage, c, c.lo);
                  shown.b = shownPoint(stage, c, c.hi);
                  return c.shown;
              });
    for (const StageMark& m : drawing.worldMarks) {
        StageMark shown = m;
        if (shownMark(stage, m.at, shown.at)) stage.marks.push_back(shown);
    }
}

}  // namespace

InkStyle inkStyle(Ink ink)
{
    switch (ink) {
    case Ink::HouseNear: return {1, 0, 0, 2.0, 0, 0, _("house z=30")};
    case Ink::HouseFar: return {0, 0, 1, 2.0, 0, 0, _("house z=54")};
    case Ink::HouseNearOutside: return {1, 0.6, 0.6, 1.25, 0, 0, _("z=30 outside the volume")};
    case Ink::HouseFarOutside: return {0.6, 0.6, 1, 1.25, 0, 0, _("z=54 outside the volume")};
    case Ink::VolumeFront: return {0.30, 0.30, 0.30, 2.0, 0, 0, _("front plane")};
    case Ink::VolumeBack: return {0.70, 0.70, 0.70, 2.0, 0, 0, _("back plane")};
    case Ink::VolumeSide: return {0.50, 0.50, 0.50, 1.0, 3, 3, _("volume edges")};
    case Ink::Window: return {0, 0.6, 0, 2.0, 0, 0, _("window")};
    case Ink::Canonical: return {0.55, 0, 0.55, 1.5, 6, 4, _("canonical volume")};
    case Ink::ViewAxes: return {0.85, 0.45, 0, 1.5, 0, 0, _("u, v, n at vrp")};
    case Ink::Dop: return {0, 0.55, 0.6, 1.5, 0, 0, _("DOP")};
    case Ink::Frame: break;
    }
    return {0, 0, 0, 1.0, 0, 0, _("axes, PRP")};
}

ViewDrawing drawView(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method)
{
    ViewNormalization n;
    buildNormalization(view, kind, method, n);
    return drawView(view, kind, n);
}

ViewDrawing drawView(const ViewSpec& view, ProjectionKind kind, const ViewNormalization& n)
{
    if (kind != PROJ_PARALLEL && kind != PROJ_PERSPECTIVE) kind = PROJ_PERSPECTIVE_TO_PARALLEL;
    ViewDrawing drawing;
    addViewElements(drawing, view, kind);

    const ProjectionKind clipKind = clipKindOf(kind);
    ViewNormalization textbook;
    buildTextbookNormalization(view, clipKind, textbook);
    drawing.hasInside =
        volumeHasInside(view, clipKind, textbook) || wellPosedInDouble(view, clipKind);
    const VolumePlanes planes = volumePlanes(view, clipKind);
    addHouse(drawing, view, drawing.hasInside ? &planes : nullptr);
    if (!drawing.hasInside) {
        drawing.notice = _("the view volume is ill-posed (see the warnings): it has no inside, "
                           "the whole house is drawn faint");
    } else if (!drawing.houseInside) {
        drawing.notice = _("the house lies wholly outside the view volume");
    }

    drawing.stages = stageFrames(n);
    if (drawing.stages.back().drawable) drawing.canonical = canonicalVolume(view, kind);
    for (size_t i = 0; i < drawing.stages.size(); ++i) {
        StageDrawing& stage = drawing.stages[i];
        if (!stage.drawable) continue;
        fillStage(stage, drawing, i + 1 == drawing.stages.size());
    }
    return drawing;
}

StageDrawing morphStages(const ViewDrawing& drawing, int stage, double s)
{
    const StageDrawing& from = drawing.stages.at(static_cast<size_t>(stage - 1));
    const StageDrawing& to = drawing.stages.at(static_cast<size_t>(stage));
    if (s <= 0) return from;
    if (s >= 1) return to;
    StageDrawing out;
    out.title = to.title;
    out.product = to.product;
    out.matrix = to.matrix;
    out.dividesByW = to.dividesByW;
    out.drawable = from.drawable && to.drawable;
    if (!out.drawable) return out;

    // Each world piece over the part of it both stages show, its ends moving straight.
    auto moved = [s](Point3 p, Point3 q) { return lerp(p, q, s); };
    const bool last = static_cast<size_t>(stage) + 1 == drawing.stages.size();
    addPieces(drawing, last, out.segments, [&](const StageSegment& w, StageSegment& shown) {
        const Carried a = carry(from, w.a, w.b), b = carry(to, w.a, w.b);
        const double lo = std::max(a.lo, b.lo), hi = std::min(a.hi, b.hi);
        if (!a.shown || !b.shown || !(lo < hi)) return false;
        shown.a = moved(shownPoint(from, a, lo), shownPoint(to, b, lo));
        shown.b = moved(shownPoint(from, a, hi), shownPoint(to, b, hi));
        return true;
    });
    for (const StageMark& m : drawing.worldMarks) {
        Point3 p, q;
        if (!shownMark(from, m.at, p) || !shownMark(to, m.at, q)) continue;
        StageMark shown = m;
        shown.at = moved(p, q);
        out.marks.push_back(shown);
    }
    return out;
}

StageDrawing openGlStage(const ViewDrawing& drawing, const Matrix4& product)
{
    StageDrawing stage;
    stage.title = "P·V = ";
    stage.product = "P·V";
    stage.matrix = product;
    stage.dividesByW = true;
    stage.drawable = finiteMatrix(product);
    if (!stage.drawable) return stage;
    // The NDC cube in the place of the canonical volume, under the house: the same twelve
    // edges, every coordinate from -1 to 1.
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<StageSegment> cube;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const Point3 n0{corners[i][0], corners[i][1], -1}, n1{corners[j][0], corners[j][1], -1};
        const Point3 f0{corners[i][0], corners[i][1], 1}, f1{corners[j][0], corners[j][1], 1};
        cube.push_back({n0, n1, Ink::Canonical});
        cube.push_back({f0, f1, Ink::Canonical});
        cube.push_back({n0, f0, Ink::Canonical});
    }
    ViewDrawing inCube;
    inCube.canonical = cube;
    // OpenGL's eye is at infinity in NDC, its w 0: the PRP and the DOP that starts there
    // have no place in the picture.
    for (const StageSegment& s : drawing.world) {
        if (s.ink != Ink::Dop) inCube.world.push_back(s);
    }
    for (const StageMark& m : drawing.worldMarks) {
        if (m.ink != Ink::Dop && m.ink != Ink::Frame) inCube.worldMarks.push_back(m);
    }
    fillStage(stage, inCube, true);
    return stage;
}

// ---- Panels ----------------------------------------------------------------------------

PanelPoint projectPoint(const PanelRequest& request, Point3 p)
{
    switch (request.projection) {
    case Projection::Top:
        return {p.x, p.z};
    case Projection::Side:
        return {p.z, -p.y};
    case Projection::Cabinet: {
        const double half = 0.5 * std::sqrt(0.5);  // half length at 45 degrees
        return {p.x - half * p.z, -(p.y - half * p.z)};
    }
    case Projection::Orbit:
        break;
    }
    const double degree = std::acos(-1.0) / 180;
    const double cy = std::cos(request.yaw * degree), sy = std::sin(request.yaw * degree);
    const double cp = std::cos(request.pitch * degree), sp = std::sin(request.pitch * degree);
    // About y: +x towards the viewer (+z) for positive yaw; then about the camera's x.
    const double x1 = p.x * cy - p.z * sy, z1 = p.x * sy + p.z * cy;
    const double y2 = p.y * cp - z1 * sp;
    return {request.zoom * x1, -request.zoom * y2};
}

namespace {

const char* captionOf(Projection projection)
{
    switch (projection) {
    case Projection::Top: return _("top (x-z)");
    case Projection::Side: return _("side (z-y)");
    case Projection::Cabinet: return _("cabinet");
    case Projection::Orbit: break;
    }
    return _("orbit");
}

bool finitePanelPoint(PanelPoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The stage's lines and marks in the panel, without the frame's axes.
void projectStage(const StageDrawing& stage, const PanelRequest& request, PanelDrawing& out)
{
    for (const StageSegment& s : stage.segments) {
        if (!request.viewAxes && isViewAxes(s.ink)) continue;
        const PanelPoint a = projectPoint(request, s.a), b = projectPoint(request, s.b);
        if (!finitePanelPoint(a) || !finitePanelPoint(b)) continue;
        out.lines.push_back({a, b, s.ink, inkStyle(s.ink).dash > 0});
    }
    for (const StageMark& m : stage.marks) {
        if (!request.viewAxes && isViewAxes(m.ink)) continue;
        const PanelPoint p = projectPoint(request, m.at);
        if (!finitePanelPoint(p)) continue;
        if (m.radius > 0) out.dots.push_back({p, m.ink, m.radius});
        if (!m.label.empty()) out.labels.push_back({p, m.dx, m.dy, m.textSize, m.ink, m.label});
    }
}

// The bounds of a projected stage (see PanelDrawing::bounds); lines and dots from
// projectStage only. In a stage that does not divide by w every point of the house is
// finite and near: the house is then in whole, so that a volume collapsed to a point (vup
// along vpn) cannot shrink the house off the panel.
PanelBounds boundsOf(const PanelDrawing& panel, bool wholeHouse)
{
    PanelBounds box{0, 0, 0, 0};  // the origin is always in
    auto include = [&](PanelPoint p) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y);
        box.bottom = std::max(box.bottom, p.y);
    };
    for (const PanelLine& l : panel.lines) {
        if (isHouse(l.ink)) continue;
        include(l.a);
        include(l.b);
    }
    for (const PanelDot& d : panel.dots) include(d.at);
    const double spanX = std::max(box.right - box.left, 1e-9);
    const double spanY = std::max(box.bottom - box.top, 1e-9);
    const PanelBounds reach{box.left - 10 * spanX, box.top - 10 * spanY,
                            box.right + 10 * spanX, box.bottom + 10 * spanY};
    for (const PanelLine& l : panel.lines) {
        if (!isHouse(l.ink)) continue;
        for (PanelPoint p : {l.a, l.b}) {
            if (wholeHouse || (p.x >= reach.left && p.x <= reach.right && p.y >= reach.top &&
                               p.y <= reach.bottom)) {
                include(p);
            }
        }
    }
    return box;
}

// The stage frame's x, y, z axes from its origin, with their names and the origin's dot;
// an axis seen end-on is left out.
void addFrameAxes(const PanelRequest& request, PanelDrawing& out)
{
    const double length = request.axisLength;
    if (!(length > 0)) return;
    const PanelPoint origin = projectPoint(request, {0, 0, 0});
    const Point3 ends[3] = {{length, 0, 0}, {0, length, 0}, {0, 0, length}};
    const char* const names[3] = {"x", "y", "z"};
    const double zoom = request.projection == Projection::Orbit ? std::fabs(request.zoom) : 1;
    std::vector<PanelLine> axes;
    for (int a = 0; a < 3; ++a) {
        const PanelPoint end = projectPoint(request, ends[a]);
        if (std::hypot(end.x - origin.x, end.y - origin.y) < 0.02 * length * zoom) continue;
        axes.push_back({origin, end, Ink::Frame, false});
        out.labels.push_back({end, 3, -3, 13, Ink::Frame, names[a]});
    }
    // Under everything else.
    out.lines.insert(out.lines.begin(), axes.begin(), axes.end());
    out.dots.insert(out.dots.begin(), PanelDot{origin, Ink::Frame, 2.5});
    out.labels.push_back({origin, 4, 14, 11, Ink::Frame, "O"});
}

}  // namespace

PanelBounds panelBounds(const StageDrawing& stage, const PanelRequest& request)
{
    PanelDrawing panel;
    if (stage.drawable) projectStage(stage, request, panel);
    return boundsOf(panel, !stage.dividesByW);
}

PanelDrawing panelDrawing(const StageDrawing& stage, const PanelRequest& request)
{
    PanelDrawing panel;
    panel.caption = captionOf(request.projection);
    if (!stage.drawable) {
        panel.notice = _("not drawable: non-finite matrix");
        panel.bounds = {0, 0, 0, 0};
        return panel;
    }
    projectStage(stage, request, panel);
    panel.bounds = boundsOf(panel, !stage.dividesByW);
    addFrameAxes(request, panel);
    return panel;
}

double fitScale(const PanelBounds& bounds, double width, double height, double fill)
{
    const double spanX = std::max(bounds.right - bounds.left, 1e-9);
    const double spanY = std::max(bounds.bottom - bounds.top, 1e-9);
    const double scale = std::min(fill * width / spanX, fill * height / spanY);
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

PanelFit fitPanel(const PanelBounds& bounds, double x, double y, double width, double height,
                  double scale)
{
    const double middleX = (bounds.left + bounds.right) / 2;
    const double middleY = (bounds.top + bounds.bottom) / 2;
    return {scale, x + width / 2 - scale * middleX, y + height / 2 - scale * middleY};
}

namespace {

// The area two boxes (left, top, right, bottom) share.
double overlapArea(const PanelBounds& a, const PanelBounds& b)
{
    const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

LabelBox estimatedLabelBox(const PanelLabel& label, double size, double offsetScale)
{
    size_t characters = 0;
    for (unsigned char c : label.text) characters += (c & 0xC0) != 0x80;
    return {0.62 * size * static_cast<double>(characters), 0.75 * size, offsetScale};
}

PanelBounds labelRoom(const PanelLabel& label, const PanelFit& fit, const LabelBox& size, double dx,
                      double dy)
{
    const PanelPoint at = fit.place(label.at);
    const double k = size.offsetScale > 0 ? size.offsetScale : 1;
    const double x = at.x + dx * k, y = at.y + dy * k;
    const double space = 0.25 * size.height, lead = 0.1 * size.height;
    return PanelBounds{x - space, y - size.height - lead, x + size.width + space,
                       y + 0.25 * size.height + lead};
}

namespace {

// The offset (dx, dy) moved the least that puts the label's room inside frame, along each
// axis where the frame is wide enough for it (else its start at the frame's start).
void keepInside(const PanelLabel& label, const PanelFit& fit, const LabelBox& size,
                const PanelBounds& frame, double& dx, double& dy)
{
    const double k = size.offsetScale > 0 ? size.offsetScale : 1;
    PanelBounds room = labelRoom(label, fit, size, dx, dy);
    if (room.right > frame.right) dx -= (room.right - frame.right) / k;
    if (room.bottom > frame.bottom) dy -= (room.bottom - frame.bottom) / k;
    room = labelRoom(label, fit, size, dx, dy);
    if (room.left < frame.left) dx += (frame.left - room.left) / k;
    if (room.top < frame.top) dy += (frame.top - room.top) / k;
}

// separateLabels, with every offset tried kept inside frame when there is one.
void placeLabels(std::vector<PanelLabel>& labels, const PanelFit& fit,
                 const std::function<LabelBox(const PanelLabel&)>& box, const PanelBounds* frame)
{
    std::vector<PanelBounds> placed;
    for (PanelLabel& label : labels) {
        const LabelBox size = box(label);
        const double k = size.offsetScale > 0 ? size.offsetScale : 1;
        // A line of text, in screen units; the other side of the anchor mirrors dx.
        const double line = 1.2 * size.height / k;
        const double otherDx = -label.dx - size.width / k;
        std::vector<double> across = {label.dx, otherDx};
        std::vector<int> steps = {0, 1, -1, 2, -2, 3, -3};
        if (frame != nullptr) {
            for (const double shift : {-0.5, 0.5, -1.0, 1.0}) across.push_back(label.dx + shift * size.width / k);
            for (int step = 4; step <= 10; ++step) {
                steps.push_back(step);
                steps.push_back(-step);
            }
        }
        double bestDx = label.dx, bestDy = label.dy, bestOverlap = INFINITY;
        for (const double startDx : across) {
            for (const int step : steps) {
                double dx = startDx, dy = label.dy + step * line;
                if (frame != nullptr) keepInside(label, fit, size, *frame, dx, dy);
                double overlap = 0;
                const PanelBounds room = labelRoom(label, fit, size, dx, dy);
                for (const PanelBounds& other : placed) overlap += overlapArea(room, other);
                if (overlap < bestOverlap) {
                    bestOverlap = overlap;
                    bestDx = dx;
                    bestDy = dy;
                }
                if (overlap == 0) break;
            }
            if (bestOverlap == 0) break;
        }
        label.dx = bestDx;
        label.dy = bestDy;
        placed.push_back(labelRoom(label, fit, size, bestDx, bestDy));
    }
}

}  // namespace

void separateLabels(std::vector<PanelLabel>& labels, const PanelFit& fit,
                    const std::function<LabelBox(const PanelLabel&)>& box)
{
    placeLabels(labels, fit, box, nullptr);
}

void separateLabels(std::vector<PanelLabel>& labels, const PanelFit& fit,
                    const std::function<LabelBox(const PanelLabel&)>& box, const PanelBounds& frame)
{
    placeLabels(labels, fit, box, &frame);
}

double axisLengthWithin(const PanelRequest& request, const PanelFit& fit, const PanelBounds& frame,
                        double margin, double wanted)
{
    const PanelPoint origin = fit.place(projectPoint(request, {0, 0, 0}));
    const double left = frame.left + margin, right = frame.right - margin;
    const double top = frame.top + margin, bottom = frame.bottom - margin;
    if (!(origin.x > left && origin.x < right && origin.y > top && origin.y < bottom)) return wanted;
    double length = wanted;
    for (const Point3 axis : {Point3{1, 0, 0}, Point3{0, 1, 0}, Point3{0, 0, 1}}) {
        // The axis's end moves linearly with its length: by (ex, ey) renderer units a unit.
        const PanelPoint end = fit.place(projectPoint(request, axis));
        const double ex = end.x - origin.x, ey = end.y - origin.y;
        if (ex > 0) length = std::min(length, (right - origin.x) / ex);
        if (ex < 0) length = std::min(length, (left - origin.x) / ex);
        if (ey > 0) length = std::min(length, (bottom - origin.y) / ey);
        if (ey < 0) length = std::min(length, (top - origin.y) / ey);
    }
    return std::max(length, 0.0);
}
