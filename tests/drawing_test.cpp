// The drawing model by itself: the house clipped against the view volume, the stages, the
// morph and the panels' projections, against values worked out here.
#include "drawing.h"

#include "example_views.h"
#include "opengl_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using example_views::ABOVE;
using example_views::HOUSE;
using example_views::OBLIQUE;
// A large volume around the whole house, the eye far in front.
const ViewSpec AROUND = {{8, 8, 42}, {0, 0, 1}, {0, 1, 0}, {0, 0, 200}, {-50, 50, -50, 50}, 100, -100};

constexpr NormalizationMethod METHODS[] = {NormalizationMethod::Documented,
                                           NormalizationMethod::Textbook};
constexpr ProjectionKind KINDS[] = {PROJ_PARALLEL, PROJ_PERSPECTIVE, PROJ_PERSPECTIVE_TO_PARALLEL};

bool isHouse(Ink ink)
{
    return ink == Ink::HouseNear || ink == Ink::HouseFar || ink == Ink::HouseNearOutside ||
           ink == Ink::HouseFarOutside;
}
bool isSolidHouse(Ink ink) { return ink == Ink::HouseNear || ink == Ink::HouseFar; }

std::vector<StageSegment> housePieces(const StageDrawing& stage)
{
    std::vector<StageSegment> out;
    for (const StageSegment& s : stage.segments) {
        if (isHouse(s.ink)) out.push_back(s);
    }
    return out;
}

// The view reference coordinates of a world point, from the view's vectors, in double.
struct Frame {
    double u[3], v[3], n[3];
};
Frame frameOf(const ViewSpec& view)
{
    auto unit = [](double x, double y, double z, double out[3]) {
        const double length = std::sqrt(x * x + y * y + z * z);
        out[0] = x / length;
        out[1] = y / length;
        out[2] = z / length;
    };
    Frame f;
    unit(view.vpn.x, view.vpn.y, view.vpn.z, f.n);
    // u = vup x n, v = n x u.
    unit(view.vup.y * f.n[2] - view.vup.z * f.n[1], view.vup.z * f.n[0] - view.vup.x * f.n[2],
         view.vup.x * f.n[1] - view.vup.y * f.n[0], f.u);
    unit(f.n[1] * f.u[2] - f.n[2] * f.u[1], f.n[2] * f.u[0] - f.n[0] * f.u[2],
         f.n[0] * f.u[1] - f.n[1] * f.u[0], f.v);
    return f;
}

// Whether a world point is inside the view volume (within slack), worked out in (u, v, n):
// between the planes, and within the window carried to its depth along the projectors.
bool insideVolume(const ViewSpec& view, ProjectionKind kind, Point3 p, double slack)
{
    const Frame f = frameOf(view);
    const double d[3] = {p.x - view.vrp.x, p.y - view.vrp.y, p.z - view.vrp.z};
    const double u = d[0] * f.u[0] + d[1] * f.u[1] + d[2] * f.u[2];
    const double v = d[0] * f.v[0] + d[1] * f.v[1] + d[2] * f.v[2];
    const double n = d[0] * f.n[0] + d[1] * f.n[1] + d[2] * f.n[2];
    if (n > view.front + slack || n < view.back - slack) return false;
    const ViewWindow& w = view.window;
    double ulo, uhi, vlo, vhi;
    if (kind == PROJ_PARALLEL) {
        // Window corners moved along DOP = CW - prp to depth n.
        const double du = (w.umin + w.umax) / 2.0 - view.prp.x;
        const double dv = (w.vmin + w.vmax) / 2.0 - view.prp.y;
        const double dn = -view.prp.z;
        ulo = w.umin + n / dn * du;
        uhi = w.umax + n / dn * du;
        vlo = w.vmin + n / dn * dv;
        vhi = w.vmax + n / dn * dv;
    } else {
        // Rays from prp through the window's corners, at depth n.
        const double k = (view.prp.z - n) / view.prp.z;
        ulo = view.prp.x + k * (w.umin - view.prp.x);
        uhi = view.prp.x + k * (w.umax - view.prp.x);
        vlo = view.prp.y + k * (w.vmin - view.prp.y);
        vhi = view.prp.y + k * (w.vmax - view.prp.y);
    }
    return u >= ulo - slack && u <= uhi + slack && v >= vlo - slack && v <= vhi + slack;
}

Point3 middle(const StageSegment& s)
{
    return {(s.a.x + s.b.x) / 2, (s.a.y + s.b.y) / 2, (s.a.z + s.b.z) / 2};
}

void expectPoint(Point3 p, Point3 q, double tolerance)
{
    EXPECT_NEAR(p.x, q.x, tolerance);
    EXPECT_NEAR(p.y, q.y, tolerance);
    EXPECT_NEAR(p.z, q.z, tolerance);
}

TEST(DrawingClip, AnEdgeCrossingTheFrontPlaneIsSplitWhereThePlaneIs)
{
    // The built-in house's edge x = 16, y = 0 from z = 30 to z = 54: n = (z - 54)/sqrt 2, so
    // it leaves the volume through the front plane n = -1 at z = 54 - sqrt 2. Its end at
    // z = 30 (u = 16.97, n = -16.97) is well within the sides and in front of the back plane.
    const double split = 54 - std::sqrt(2.0);
    for (NormalizationMethod method : METHODS) {
        const ViewDrawing d = drawView(HOUSE, PROJ_PERSPECTIVE_TO_PARALLEL, method);
        EXPECT_TRUE(d.hasInside);
        EXPECT_EQ(d.notice, "");
        int found = 0;
        for (const StageSegment& s : housePieces(d.stages[0])) {
            if (s.a.x != 16 || s.a.y != 0 || s.b.x != 16 || s.b.y != 0) continue;
            if (s.ink == Ink::HouseNear) {
                EXPECT_DOUBLE_EQ(s.a.z, 30);
                EXPECT_NEAR(s.b.z, split, 1e-4);
                ++found;
            } else if (s.ink == Ink::HouseNearOutside) {
                EXPECT_NEAR(s.a.z, split, 1e-4);
                EXPECT_DOUBLE_EQ(s.b.z, 54);
                ++found;
            }
        }
        EXPECT_EQ(found, 2);
    }
    // Through the textbook's M the split lands on the canonical front plane, z = 0.
    const ViewDrawing d =
        drawView(HOUSE, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Textbook);
    const std::vector<StageSegment> before = housePieces(d.stages[0]);
    const std::vector<StageSegment> after = housePieces(d.stages.back());
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i].ink == Ink::HouseNear && before[i].a.x == 16 && before[i].a.y == 0 &&
            before[i].b.x == 16 && before[i].b.y == 0) {
            EXPECT_NEAR(after[i].b.z, 0, 1e-5);
        }
    }
}

TEST(DrawingClip, SolidInsideFaintOutsideForEveryKindAndMethod)
{
    for (const ViewSpec& view : {HOUSE, OBLIQUE, ABOVE, AROUND}) {
        for (ProjectionKind kind : KINDS) {
            std::vector<std::vector<StageSegment>> byMethod;
            for (NormalizationMethod method : METHODS) {
                SCOPED_TRACE("kind " + std::to_string(kind) + " method " +
                             std::to_string(static_cast<int>(method)));
                const ViewDrawing d = drawView(view, kind, method);
                ASSERT_TRUE(d.hasInside);
                const std::vector<StageSegment> pieces = housePieces(d.stages[0]);
                // Every piece wholly on one side: its middle on the side its ink says, its
                // ends where it is cut on the volume's surface.
                for (const StageSegment& s : pieces) {
                    const Point3 m = middle(s);
                    EXPECT_EQ(insideVolume(view, kind, m, -1e-3), isSolidHouse(s.ink))
                        << m.x << " " << m.y << " " << m.z;
                }
                byMethod.push_back(pieces);
                // The fifteen edges, each in at most three pieces.
                EXPECT_GE(pieces.size(), 15u);
                EXPECT_LE(pieces.size(), 45u);
            }
            // The split is the view's, not the method's.
            ASSERT_EQ(byMethod[0].size(), byMethod[1].size());
            for (size_t i = 0; i < byMethod[0].size(); ++i) {
                EXPECT_EQ(byMethod[0][i].ink, byMethod[1][i].ink);
                expectPoint(byMethod[0][i].a, byMethod[1][i].a, 0);
                expectPoint(byMethod[0][i].b, byMethod[1][i].b, 0);
            }
        }
    }
}

TEST(DrawingClip, WhollyInsideIsSolidWhollyOutsideIsFaint)
{
    for (ProjectionKind kind : KINDS) {
        const ViewDrawing inside = drawView(AROUND, kind, NormalizationMethod::Documented);
        const std::vector<StageSegment> pieces = housePieces(inside.stages[0]);
        ASSERT_EQ(pieces.size(), 15u);
        for (const StageSegment& s : pieces) EXPECT_TRUE(isSolidHouse(s.ink));
        EXPECT_TRUE(inside.houseInside);
        EXPECT_EQ(inside.notice, "");

        ViewSpec away = AROUND;
        away.vrp.x = 1000;
        const ViewDrawing outside = drawView(away, kind, NormalizationMethod::Textbook);
        const std::vector<StageSegment> faint = housePieces(outside.stages[0]);
        ASSERT_EQ(faint.size(), 15u);
        for (const StageSegment& s : faint) EXPECT_FALSE(isSolidHouse(s.ink));
        EXPECT_TRUE(outside.hasInside);
        EXPECT_EQ(outside.notice, "the house lies wholly outside the view volume");
    }
}

TEST(DrawingClip, AVolumeWithoutAnInsideDrawsTheHouseFaintAndSaysSo)
{
    ViewSpec between = HOUSE;  // the eye between the front and back planes
    between.prp.z = -5;
    ViewSpec flat = HOUSE;  // a window of width 0
    flat.window.umax = flat.window.umin;
    ViewSpec parallelToUp = HOUSE;  // vup along vpn: no u, no v
    parallelToUp.vup = {2, 0, 2};
    for (const ViewSpec& view : {between, flat, parallelToUp}) {
        const ViewDrawing d = drawView(view, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented);
        EXPECT_FALSE(d.hasInside);
        EXPECT_FALSE(d.houseInside);
        EXPECT_EQ(d.notice, "the view volume is ill-posed (see the warnings): it has no inside, "
                            "the whole house is drawn faint");
        const std::vector<StageSegment> pieces = housePieces(d.stages[0]);
        ASSERT_EQ(pieces.size(), 15u);
        for (const StageSegment& s : pieces) EXPECT_FALSE(isSolidHouse(s.ink));
    }
    // A mirrored window still bounds the same volume: its inside is clipped as usual.
    ViewSpec mirrored = HOUSE;
    std::swap(mirrored.window.umin, mirrored.window.umax);
    const ViewDrawing d = drawView(mirrored, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Textbook);
    EXPECT_TRUE(d.hasInside);
    EXPECT_TRUE(d.houseInside);
}

// examples/front.view: straight at the blue face, which lies on n = 0 (z = 54); the red face
// on n = -24 (z = 30); the house's sides at u = -8 and 8 (x = 0, 16), v = -8 and 8 (y = 0, 16).
const ViewSpec FRONT = {{8, 8, 54}, {0, 0, 1}, {0, 1, 0}, {0, 0, 50}, {-10, 10, -10, 10}, 10, -30};

// The house's pieces of a view's world, each with whether it is solid.
std::vector<StageSegment> worldHouse(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method)
{
    return housePieces(drawView(view, kind, method).stages[0]);
}

TEST(DrawingClip, AFaceOnAPlaneOfTheVolumeIsInside)
{
    // The volume is closed. Each case puts faces of the house exactly on planes of the volume
    // and nowhere outside it: every edge whole and solid, in every kind and method, whatever
    // the unrelated numbers (the eye near or far). Moving the plane a hundredth inwards makes
    // the face on it faint.
    struct Case {
        const char* name;
        float front, back;
        ViewWindow window;
        float prpN;
    } cases[] = {
        {"front on the blue face, back on the red", 0, -24, {-10, 10, -10, 10}, 50},
        {"the same, the eye far", 0, -24, {-10, 10, -10, 10}, 400},
        {"front on the blue face, back beyond", 0, -30, {-10, 10, -10, 10}, 50},
        {"back on the red face", 10, -24, {-10, 10, -10, 10}, 50},
        {"every side on a face, front and back too", 0, -24, {-8, 8, -8, 8}, 50},
        {"the sides only", 10, -30, {-8, 8, -8, 8}, 30},
    };
    for (const Case& c : cases) {
        ViewSpec view = FRONT;
        view.front = c.front;
        view.back = c.back;
        view.window = c.window;
        view.prp.z = c.prpN;
        for (ProjectionKind kind : KINDS) {
            for (NormalizationMethod method : METHODS) {
                SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(kind) + " method " +
                             std::to_string(static_cast<int>(method)));
                const std::vector<StageSegment> pieces = worldHouse(view, kind, method);
                ASSERT_EQ(pieces.size(), 15u);
                for (const StageSegment& p : pieces) EXPECT_TRUE(isSolidHouse(p.ink));
            }
        }
    }
    // A hundredth inside the face: the blue face (z = 54) faint with the front plane at
    // -0.01; the red face (z = 30) with the back plane at -23.99; the face x = 16 with umax
    // at 7.99 (parallel: DOP along -n, so the side plane is u = 7.99 at every depth).
    struct Off {
        const char* name;
        float front, back, umax;
        ProjectionKind kind;
        bool (*onFace)(const StageSegment&);
        int edges;
    } offs[] = {
        {"front", -0.01f, -24, 10, PROJ_PERSPECTIVE_TO_PARALLEL,
         [](const StageSegment& s) { return s.a.z == 54 && s.b.z == 54; }, 5},
        {"back", 0, -23.99f, 10, PROJ_PERSPECTIVE,
         [](const StageSegment& s) { return s.a.z == 30 && s.b.z == 30; }, 5},
        {"side", 0, -24, 7.99f, PROJ_PARALLEL,
         [](const StageSegment& s) { return s.a.x == 16 && s.b.x == 16; }, 4},
    };
    for (const Off& o : offs) {
        ViewSpec view = FRONT;
        view.front = o.front;
        view.back = o.back;
        view.window.umax = o.umax;
        for (NormalizationMethod method : METHODS) {
            SCOPED_TRACE(std::string(o.name) + " moved in, method " + std::to_string(static_cast<int>(method)));
            int onFace = 0;
            for (const StageSegment& p : worldHouse(view, o.kind, method)) {
                if (!o.onFace(p)) continue;
                ++onFace;
                EXPECT_FALSE(isSolidHouse(p.ink)) << p.a.x << " " << p.a.y << " " << p.a.z;
            }
            EXPECT_EQ(onFace, o.edges);
        }
    }
}

TEST(DrawingClip, AnEdgeOnASlantedSidePlaneIsSolidToItsEnds)
{
    // A slanted view whose umax side plane passes through vrp = (0, 10, 54), a house corner.
    // n = (0, 1, 1)/sqrt 2, u = vup x n = (-4, 1, -1)/sqrt 18: the edge from (0, 10, 54) to
    // (0, 0, 54) is d = (0, -10t, 0) from vrp, so u = -10t/sqrt 18 and n = -10t/sqrt 2, that
    // is u = n/3. Parallel: DOP = CW - prp = (-12, 17.5, 0) - (-3, 7, 27) = (-9, 10.5, -27),
    // so the window's side umax = 0 carried to depth n is u = n·(-9)/(-27) = n/3: the whole
    // edge lies on that plane (v = 20t/3 between 2.75t and 35 + 2.75t, n from 0 to -7.07
    // between back and front). One end is vrp, where the plane's terms are all near 0.
    const ViewSpec view = {{0, 10, 54}, {0, 3, 3}, {-1, -2, 2}, {-3, 7, 27}, {-24, 0, 0, 35}, 3, -33};
    const Point3 a = {0, 10, 54}, b = {0, 0, 54};
    ASSERT_TRUE(insideVolume(view, PROJ_PARALLEL, a, 1e-9));
    ASSERT_TRUE(insideVolume(view, PROJ_PARALLEL, b, 1e-9));
    ASSERT_TRUE(insideVolume(view, PROJ_PARALLEL, {0, 5, 54}, 1e-9));
    ViewSpec movedIn = view;
    movedIn.window.umax = -0.01f;  // the plane a hundredth inwards: the edge outside
    ASSERT_FALSE(insideVolume(movedIn, PROJ_PARALLEL, {0, 5, 54}, 1e-9));
    const auto onEdge = [](const StageSegment& s) {
        return s.a.x == 0 && s.b.x == 0 && s.a.z == 54 && s.b.z == 54;
    };
    for (NormalizationMethod method : METHODS) {
        SCOPED_TRACE("method " + std::to_string(static_cast<int>(method)));
        double solidLength = 0, faintLength = 0;
        for (const StageSegment& p : worldHouse(view, PROJ_PARALLEL, method)) {
            if (!onEdge(p)) continue;
            (isSolidHouse(p.ink) ? solidLength : faintLength) += std::fabs(p.b.y - p.a.y);
        }
        EXPECT_EQ(solidLength, 10);
        EXPECT_EQ(faintLength, 0);
        double movedFaint = 0;
        for (const StageSegment& p : worldHouse(movedIn, PROJ_PARALLEL, method)) {
            if (onEdge(p) && !isSolidHouse(p.ink)) movedFaint += std::fabs(p.b.y - p.a.y);
        }
        EXPECT_EQ(movedFaint, 10);
    }
}

TEST(DrawingClip, TheBackAndSidePlanesCutWhereWorkedOutByHand)
{
    // FRONT with the back plane at n = -12: the edges from the red face (n = -24) to the blue
    // (n = 0), e.g. (u, v, n) = (-8, -8, -24) to (-8, -8, 0), cross it half-way, at
    // (-8, -8, -12), world z = 54 - 12 = 42: the far piece, z 30 to 42, faint; the near one
    // solid; the red face wholly faint. The same in every kind: the side planes are far off
    // (perspective: at n = -24 the window reaches 10·74/50 = 14.8 > 8).
    ViewSpec back = FRONT;
    back.back = -12;
    // FRONT with umax = 4 and the eye at u = -3, on the window's centre line: the blue face's
    // bottom edge, u = -8 to 8 at n = 0, leaves at u = 4, x = 12, in every kind. The red face's
    // bottom edge at n = -24: for kind 1 (DOP = (0, 0, -50)) at u = 4, x = 12; through the eye
    // (-3, 0, 50), the ray to (4, 0, 0) reaches n = -24 at u = -3 + 7·74/50 = 7.36, x = 15.36.
    ViewSpec side = FRONT;
    side.window.umax = 4;
    side.prp.x = -3;
    for (ProjectionKind kind : KINDS) {
        for (NormalizationMethod method : METHODS) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " method " + std::to_string(static_cast<int>(method)));
            int cut = 0, redFace = 0;
            for (const StageSegment& p : worldHouse(back, kind, method)) {
                if (p.a.z == 30 && p.b.z == 30) {
                    ++redFace;
                    EXPECT_EQ(p.ink, Ink::HouseNearOutside);
                } else if (p.a.x == p.b.x && p.a.y == p.b.y) {  // an edge between the faces
                    ++cut;
                    const bool far = p.a.z == 30;
                    EXPECT_EQ(p.ink, far ? Ink::HouseNearOutside : Ink::HouseNear);
                    EXPECT_NEAR(far ? p.b.z : p.a.z, 42, 1e-9);
                    EXPECT_DOUBLE_EQ(far ? p.a.z : p.b.z, far ? 30 : 54);
                } else {
                    EXPECT_EQ(p.ink, Ink::HouseFar);  // the blue face, inside
                }
            }
            EXPECT_EQ(cut, 10);
            EXPECT_EQ(redFace, 5);

            const double redSplit = kind == PROJ_PARALLEL ? 12 : 8 - 3 + 7 * 74.0 / 50;
            int split = 0;
            for (const StageSegment& p : worldHouse(side, kind, method)) {
                if (p.a.y != 0 || p.b.y != 0 || p.a.z != p.b.z) continue;  // the bottom edges
                ++split;
                const double at = p.a.x == 0 ? p.b.x : p.a.x;  // the end that is not a corner
                EXPECT_NEAR(at, p.a.z == 54 ? 12 : redSplit, 1e-9);
                EXPECT_EQ(isSolidHouse(p.ink), p.a.x == 0) << p.a.x << " to " << p.b.x;
            }
            EXPECT_EQ(split, 4);
        }
    }
}

TEST(DrawingClip, AThinVolumeJustBeforeTheEyeStillClips)
{
    // The front plane 0.003 before the eye: float squeezes the normalization's front plane
    // onto the back one, but the volume is a good one and the house crosses it.
    const ViewSpec thin = {{8, 8, 42}, {0.2f, 0.1f, 1}, {0, 1, 0}, {0, 0, 4.003f}, {-3, 3, -3, 3}, 4, -20};
    for (ProjectionKind kind : {PROJ_PERSPECTIVE, PROJ_PERSPECTIVE_TO_PARALLEL}) {
        for (NormalizationMethod method : METHODS) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " method " + std::to_string(static_cast<int>(method)));
            const ViewDrawing d = drawView(thin, kind, method);
            EXPECT_TRUE(d.hasInside);
            EXPECT_TRUE(d.houseInside);
            EXPECT_EQ(d.notice, "");
            int solid = 0;
            for (const StageSegment& s : housePieces(d.stages[0])) {
                const Point3 m = middle(s);
                EXPECT_EQ(insideVolume(thin, kind, m, -1e-3), isSolidHouse(s.ink)) << m.x << " " << m.y << " " << m.z;
                solid += isSolidHouse(s.ink);
            }
            EXPECT_GE(solid, 7);
        }
    }
}

TEST(DrawingStages, EachStageIsTheWorldThroughItsRunningProduct)
{
    const ViewDrawing d = drawView(HOUSE, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented);
    ASSERT_EQ(d.stages.size(), 7u);
    EXPECT_EQ(d.stages[4].title, "Paso 4 Sh = ");
    EXPECT_EQ(d.stages[4].product, "SH·T2·R·T1");
    // After T1 the vrp is at the origin; after R, u, v, n lie along x, y, z with the length
    // 0.3 · 40 = 12: the view axes' tips.
    std::vector<Point3> tips;
    for (const StageSegment& s : d.stages[2].segments) {
        if (s.ink == Ink::ViewAxes) {
            expectPoint(s.a, {0, 0, 0}, 1e-5);
            tips.push_back(s.b);
        }
    }
    ASSERT_EQ(tips.size(), 3u);
    expectPoint(tips[0], {12, 0, 0}, 1e-5);
    expectPoint(tips[1], {0, 12, 0}, 1e-5);
    expectPoint(tips[2], {0, 0, 12}, 1e-5);
    // After T2 the PRP is the origin, and the DOP runs from it to the window's centre
    // (0, 15, 0) - (0, 25, 28.2).
    bool prp = false;
    for (const StageMark& m : d.stages[3].marks) {
        if (m.label == "PRP") {
            expectPoint(m.at, {0, 0, 0}, 1e-5);
            prp = true;
        }
    }
    EXPECT_TRUE(prp);
    for (const StageSegment& s : d.stages[3].segments) {
        if (s.ink == Ink::Dop) expectPoint({s.b.x - s.a.x, s.b.y - s.a.y, s.b.z - s.a.z}, {0, -10, -28.2}, 1e-5);
    }
    // The canonical volume's twelve edges, in the last stage only, under the house.
    for (size_t i = 0; i < d.stages.size(); ++i) {
        int canonical = 0;
        bool houseSeen = false;
        for (const StageSegment& s : d.stages[i].segments) {
            canonical += s.ink == Ink::Canonical;
            houseSeen = houseSeen || isHouse(s.ink);
            if (s.ink == Ink::Canonical) {
                EXPECT_FALSE(houseSeen);
            }
        }
        EXPECT_EQ(canonical, i + 1 == d.stages.size() ? 12 : 0);
    }
}

TEST(DrawingMorph, EndsAreTheStagesAndPointsMoveStraight)
{
    for (NormalizationMethod method : METHODS) {
        const ViewDrawing d = drawView(HOUSE, PROJ_PERSPECTIVE_TO_PARALLEL, method);
        for (size_t k = 1; k < d.stages.size(); ++k) {
            const int stage = static_cast<int>(k);
            for (double s : {0.0, 1.0}) {
                const StageDrawing m = morphStages(d, stage, s);
                const StageDrawing& want = d.stages[s == 0 ? k - 1 : k];
                EXPECT_EQ(m.title, want.title);
                ASSERT_EQ(m.segments.size(), want.segments.size());
                for (size_t i = 0; i < m.segments.size(); ++i) {
                    EXPECT_EQ(m.segments[i].ink, want.segments[i].ink);
                    expectPoint(m.segments[i].a, want.segments[i].a, 0);
                    expectPoint(m.segments[i].b, want.segments[i].b, 0);
                }
                ASSERT_EQ(m.marks.size(), want.marks.size());
            }
        }
        // Between R·T1 and T2·R·T1 (a translation by -(0, 25, 28.2)) every point is moved by
        // a quarter of it at s = 0.25.
        const StageDrawing quarter = morphStages(d, 3, 0.25);
        ASSERT_EQ(quarter.segments.size(), d.stages[2].segments.size());
        for (size_t i = 0; i < quarter.segments.size(); ++i) {
            const Point3 a = d.stages[2].segments[i].a;
            expectPoint(quarter.segments[i].a, {a.x, a.y - 6.25, a.z - 7.05}, 1e-5);
        }
        // Into the stage that divides: everything drawn stays finite.
        const StageDrawing last = morphStages(d, static_cast<int>(d.stages.size() - 1), 0.5);
        for (const StageSegment& s : last.segments) {
            EXPECT_TRUE(std::isfinite(s.a.x + s.a.y + s.a.z + s.b.x + s.b.y + s.b.z));
        }
        EXPECT_FALSE(last.segments.empty());
    }
}

TEST(DrawingPanels, ProjectionsPutPointsWhereTheirConventionsSay)
{
    const Point3 p{2, 3, 4};
    PanelRequest top, side, cabinet;
    side.projection = Projection::Side;
    cabinet.projection = Projection::Cabinet;
    EXPECT_DOUBLE_EQ(projectPoint(top, p).x, 2);
    EXPECT_DOUBLE_EQ(projectPoint(top, p).y, 4);
    EXPECT_DOUBLE_EQ(projectPoint(side, p).x, 4);
    EXPECT_DOUBLE_EQ(projectPoint(side, p).y, -3);
    // z = 4 recedes 2 units at 45 degrees, down-left: (2 - sqrt 2, -(3 - sqrt 2)).
    EXPECT_NEAR(projectPoint(cabinet, p).x, 2 - std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(projectPoint(cabinet, p).y, -(3 - std::sqrt(2.0)), 1e-12);
}

TEST(DrawingPanels, OrbitKeepsLengthsAcrossItsAxisAtYawAndPitchZero)
{
    PanelRequest orbit;
    orbit.projection = Projection::Orbit;
    orbit.zoom = 2.5;
    auto length = [&](Point3 a, Point3 b) {
        const PanelPoint p = projectPoint(orbit, a), q = projectPoint(orbit, b);
        return std::hypot(q.x - p.x, q.y - p.y);
    };
    const Point3 a{3, -1, 7};
    // Looking along -z: lengths along x and y kept (times the zoom), along z gone; y up.
    EXPECT_NEAR(length(a, {a.x + 4, a.y, a.z}), 10, 1e-12);
    EXPECT_NEAR(length(a, {a.x, a.y + 4, a.z}), 10, 1e-12);
    EXPECT_NEAR(length(a, {a.x, a.y, a.z + 4}), 0, 1e-12);
    EXPECT_LT(projectPoint(orbit, {0, 1, 0}).y, 0);
    // A quarter turn of yaw looks along -x (+x towards the viewer): z to the left.
    orbit.yaw = 90;
    EXPECT_NEAR(length(a, {a.x + 4, a.y, a.z}), 0, 1e-12);
    EXPECT_NEAR(projectPoint(orbit, {0, 0, 4}).x, -10, 1e-12);
    // A quarter turn of pitch looks down -y (+y towards the viewer): z down the panel.
    orbit.yaw = 0;
    orbit.pitch = 90;
    EXPECT_NEAR(length(a, {a.x, a.y + 4, a.z}), 0, 1e-12);
    EXPECT_NEAR(projectPoint(orbit, {0, 0, 4}).y, 10, 1e-12);
}

TEST(DrawingPanels, APanelIsFiniteFitsItsBoundsAndSaysWhenNotDrawable)
{
    ViewSpec inside = HOUSE;  // the eye inside the house: parts behind w = 0 after M
    inside.vrp = {8, 8, 42};
    inside.prp = {0, 0, 0.5f};
    inside.front = 0;
    inside.back = -20;
    const ViewDrawing d = drawView(inside, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Textbook);
    PanelRequest request;
    request.projection = Projection::Cabinet;
    request.axisLength = 0.5;
    const PanelDrawing panel = panelDrawing(d.stages.back(), request);
    EXPECT_EQ(panel.caption, "cabinet");
    EXPECT_EQ(panel.notice, "");
    for (const PanelLine& l : panel.lines) {
        EXPECT_TRUE(std::isfinite(l.a.x + l.a.y + l.b.x + l.b.y));
        EXPECT_EQ(l.dashed, l.ink == Ink::Canonical || l.ink == Ink::VolumeSide);
    }
    // The canonical box's corners (x, y, z) = (±1, ±1, 0 or -1) are within the bounds.
    const PanelBounds& b = panel.bounds;
    for (Point3 c : {Point3{-1, -1, 0}, Point3{1, 1, -1}, Point3{1, -1, -1}, Point3{-1, 1, 0}}) {
        const PanelPoint q = projectPoint(request, c);
        EXPECT_TRUE(q.x >= b.left && q.x <= b.right && q.y >= b.top && q.y <= b.bottom);
    }
    // The frame's three axes with their names, and the origin.
    int names = 0;
    for (const PanelLabel& l : panel.labels) names += l.text == "x" || l.text == "y" || l.text == "z";
    EXPECT_EQ(names, 3);
    // Fitting: the middle of the bounds at the middle of the box.
    const double scale = fitScale(b, 300, 200, 0.8);
    EXPECT_NEAR(std::max(b.right - b.left, (b.bottom - b.top) * 1.5) * scale, 240, 1e-9);
    const PanelFit fit = fitPanel(b, 10, 20, 300, 200, scale);
    const PanelPoint centre = fit.place({(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    EXPECT_NEAR(centre.x, 160, 1e-9);
    EXPECT_NEAR(centre.y, 120, 1e-9);

    ViewSpec flat = HOUSE;
    flat.window.vmax = flat.window.vmin;
    const ViewDrawing f = drawView(flat, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented);
    const PanelDrawing none = panelDrawing(f.stages.back(), request);
    EXPECT_EQ(none.notice, "not drawable: non-finite matrix");
    EXPECT_TRUE(none.lines.empty() && none.dots.empty() && none.labels.empty());
}

TEST(DrawingInks, EveryInkLooksDifferent)
{
    // Told apart by colour (a clear step in some channel) or by dash.
    for (int i = 0; i < INK_COUNT; ++i) {
        for (int j = i + 1; j < INK_COUNT; ++j) {
            const InkStyle a = inkStyle(static_cast<Ink>(i)), b = inkStyle(static_cast<Ink>(j));
            const double step = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
            EXPECT_TRUE(step >= 0.25 || (a.dash > 0) != (b.dash > 0)) << a.legend << " / " << b.legend;
            EXPECT_STRNE(a.legend, b.legend);
        }
    }
}

}  // namespace

namespace {

// The boxes of labels as estimatedLabelBox sizes them, placed by fit at unit per screen unit.
std::vector<PanelBounds> labelBoxes(const std::vector<PanelLabel>& labels, const PanelFit& fit, double unit)
{
    std::vector<PanelBounds> boxes;
    for (const PanelLabel& l : labels) {
        const PanelPoint at = fit.place(l.at);
        const double x = at.x + l.dx * unit, y = at.y + l.dy * unit;
        const double chars = static_cast<double>(l.text.size());
        boxes.push_back({x, y - 0.75 * l.size * unit, x + 0.62 * l.size * unit * chars, y});
    }
    return boxes;
}

bool overlap(const PanelBounds& a, const PanelBounds& b)
{
    return std::min(a.right, b.right) > std::max(a.left, b.left) &&
           std::min(a.bottom, b.bottom) > std::max(a.top, b.top);
}

}  // namespace

TEST(DrawingLabels, NoLabelOverlapsAnother)
{
    // Three labels on one anchor, as "DOP", "PRP" and an axis name can meet: the first keeps
    // its place, the others move off it, and none overlaps another.
    const PanelFit identity{1, 0, 0};
    std::vector<PanelLabel> same = {{{100, 100}, 4, -4, 12, Ink::Dop, "DOP"},
                                    {{100, 100}, 6, -6, 12, Ink::Frame, "PRP"},
                                    {{101, 99}, 3, -3, 13, Ink::Frame, "z"}};
    auto estimate = [](const PanelLabel& l) { return estimatedLabelBox(l, l.size, 1); };
    separateLabels(same, identity, estimate);
    EXPECT_EQ(same[0].dx, 4);
    EXPECT_EQ(same[0].dy, -4);
    const std::vector<PanelBounds> boxes = labelBoxes(same, identity, 1);
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) EXPECT_FALSE(overlap(boxes[i], boxes[j])) << i << " " << j;
    }
    // A label alone keeps its offset.
    std::vector<PanelLabel> alone = {same[1]};
    alone[0].dx = 6;
    alone[0].dy = -6;
    separateLabels(alone, identity, estimate);
    EXPECT_EQ(alone[0].dx, 6);
    EXPECT_EQ(alone[0].dy, -6);

    // Every stage of the example views in the orbit and the three sheet projections, at the
    // scale of a 300-pixel panel: no two labels overlap.
    for (const ViewSpec& view : {HOUSE, OBLIQUE, ABOVE}) {
        const ViewDrawing d = drawView(view, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented);
        for (const StageDrawing& stage : d.stages) {
            for (Projection projection : {Projection::Top, Projection::Side, Projection::Cabinet, Projection::Orbit}) {
                PanelRequest request;
                request.projection = projection;
                request.yaw = DEFAULT_ORBIT_YAW;
                request.pitch = DEFAULT_ORBIT_PITCH;
                const double scale = fitScale(panelBounds(stage, request), 400, 300, 0.84);
                request.axisLength = 60 / scale;
                PanelDrawing panel = panelDrawing(stage, request);
                const PanelFit fit = fitPanel(panel.bounds, 0, 0, 400, 300, scale);
                separateLabels(panel.labels, fit, estimate);
                const std::vector<PanelBounds> placed = labelBoxes(panel.labels, fit, 1);
                for (size_t i = 0; i < placed.size(); ++i) {
                    for (size_t j = i + 1; j < placed.size(); ++j) {
                        EXPECT_FALSE(overlap(placed[i], placed[j]))
                            << stage.title << " projection " << static_cast<int>(projection) << ": "
                            << panel.labels[i].text << " / " << panel.labels[j].text;
                    }
                }
            }
        }
    }
}

// Views drawn as exercises are: small integers, vpn not along vup, a window, front ahead of
// back and the PRP in front of the front plane, from a seeded generator of the test's own.
std::vector<ViewSpec> generatedViews(int count)
{
    std::mt19937 random(20260102);
    auto between = [&](int low, int high) {
        return low + static_cast<int>(random() % static_cast<uint32_t>(high - low + 1));
    };
    std::vector<ViewSpec> views;
    while (static_cast<int>(views.size()) < count) {
        ViewSpec v{};
        v.vrp = {static_cast<float>(between(-20, 20)), static_cast<float>(between(-20, 20)),
                 static_cast<float>(between(1, 20))};
        v.vpn = {static_cast<float>(between(-2, 2)), static_cast<float>(between(-2, 2)),
                 static_cast<float>(between(-2, 2))};
        v.vup = {static_cast<float>(between(-1, 1)), static_cast<float>(between(-1, 1)),
                 static_cast<float>(between(-1, 1))};
        const Vector3 c = {v.vup.y * v.vpn.z - v.vup.z * v.vpn.y, v.vup.z * v.vpn.x - v.vup.x * v.vpn.z,
                           v.vup.x * v.vpn.y - v.vup.y * v.vpn.x};
        if (c.x == 0 && c.y == 0 && c.z == 0) continue;
        v.window.umin = static_cast<float>(between(-20, 0));
        v.window.umax = v.window.umin + static_cast<float>(between(4, 40));
        v.window.vmin = static_cast<float>(between(-20, 0));
        v.window.vmax = v.window.vmin + static_cast<float>(between(4, 40));
        v.front = static_cast<float>(between(-5, 5));
        v.back = v.front - static_cast<float>(between(5, 40));
        v.prp = {static_cast<float>(between(-10, 10)), static_cast<float>(between(-10, 10)),
                 v.front + static_cast<float>(between(5, 40))};
        views.push_back(v);
    }
    return views;
}

bool inside(const PanelBounds& inner, const PanelBounds& outer)
{
    const double e = 1e-9;
    return inner.left >= outer.left - e && inner.right <= outer.right + e && inner.top >= outer.top - e &&
           inner.bottom <= outer.bottom + e;
}

// Over generated views, every kind and method, every stage and the sheet's three
// projections, in a panel the size of a handout's picture: the axes end inside the frame,
// and every label lies inside it, none on another.
TEST(DrawingLabels, LabelsInsideTheFrameAndApartOverGeneratedViews)
{
    const double width = 300, height = 225;
    const PanelBounds frame = {0, 0, width, height};
    auto estimate = [](const PanelLabel& l) { return estimatedLabelBox(l, l.size, 1); };
    int panels = 0, labels = 0, shortened = 0;
    for (const ViewSpec& view : generatedViews(150)) {
        for (const ProjectionKind kind : {PROJ_PARALLEL, PROJ_PERSPECTIVE, PROJ_PERSPECTIVE_TO_PARALLEL}) {
            for (const NormalizationMethod method : {NormalizationMethod::Documented, NormalizationMethod::Textbook}) {
                const ViewDrawing d = drawView(view, kind, method);
                for (const StageDrawing& stage : d.stages) {
                    if (!stage.drawable) continue;
                    for (const Projection projection : {Projection::Top, Projection::Side, Projection::Cabinet}) {
                        PanelRequest request;
                        request.projection = projection;
                        const PanelBounds bounds = panelBounds(stage, request);
                        const double scale = fitScale(bounds, width, height, 0.84);
                        const PanelFit fit = fitPanel(bounds, 0, 0, width, height, scale);
                        const double wanted = 0.2 * height / scale;
                        request.axisLength = axisLengthWithin(request, fit, frame, 14, wanted);
                        shortened += request.axisLength < wanted;
                        // Axes that fit at their wanted length keep it.
                        bool fits = true;
                        for (const Point3 axis : {Point3{wanted, 0, 0}, Point3{0, wanted, 0}, Point3{0, 0, wanted}}) {
                            const PanelPoint end = fit.place(projectPoint(request, axis));
                            fits = fits && end.x >= 14 && end.x <= width - 14 && end.y >= 14 && end.y <= height - 14;
                        }
                        if (fits) {
                            EXPECT_EQ(request.axisLength, wanted) << stage.title;
                        }
                        PanelDrawing panel = panelDrawing(stage, request);
                        separateLabels(panel.labels, fit, estimate, frame);
                        ++panels;
                        const PanelPoint origin = fit.place(projectPoint(request, {0, 0, 0}));
                        const bool originInside = origin.x > 14 && origin.x < width - 14 && origin.y > 14 &&
                                                  origin.y < height - 14;
                        for (const PanelLine& line : panel.lines) {
                            if (line.ink != Ink::Frame || !originInside) continue;
                            for (const PanelPoint p : {fit.place(line.a), fit.place(line.b)}) {
                                EXPECT_TRUE(p.x >= 14 - 1e-6 && p.x <= width - 14 + 1e-6 && p.y >= 14 - 1e-6 &&
                                            p.y <= height - 14 + 1e-6)
                                    << stage.title << " axis end at " << p.x << ", " << p.y;
                            }
                        }
                        std::vector<PanelBounds> rooms;
                        for (const PanelLabel& label : panel.labels) {
                            rooms.push_back(labelRoom(label, fit, estimate(label), label.dx, label.dy));
                            ++labels;
                            EXPECT_TRUE(inside(rooms.back(), frame))
                                << stage.title << " projection " << static_cast<int>(projection) << ": " << label.text;
                        }
                        for (size_t i = 0; i < rooms.size(); ++i) {
                            for (size_t j = i + 1; j < rooms.size(); ++j) {
                                EXPECT_FALSE(overlap(rooms[i], rooms[j]))
                                    << stage.title << " projection " << static_cast<int>(projection) << ": "
                                    << panel.labels[i].text << " / " << panel.labels[j].text;
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(panels, 1000);
    EXPECT_GT(labels, 3 * panels);
    EXPECT_GT(shortened, 0);  // some axes would have left the frame
}

TEST(DrawingPanels, AVolumeCollapsedToAPointStillFitsTheHouse)
{
    // vup along vpn: R has no u and no v, and the volume, the window, u, v, n and the PRP
    // all fall on vrp, here the origin. The world's panels still hold the whole house.
    ViewSpec collapsed = HOUSE;
    collapsed.vrp = {0, 0, 0};
    collapsed.vup = {1, 0, 1};
    const ViewDrawing d = drawView(collapsed, PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented);
    for (Projection projection : {Projection::Top, Projection::Side, Projection::Cabinet, Projection::Orbit}) {
        PanelRequest request;
        request.projection = projection;
        const PanelDrawing panel = panelDrawing(d.stages[0], request);
        int corners = 0;
        for (const PanelLine& l : panel.lines) {
            if (!isHouse(l.ink)) continue;
            for (PanelPoint p : {l.a, l.b}) {
                ++corners;
                EXPECT_GE(p.x, panel.bounds.left);
                EXPECT_LE(p.x, panel.bounds.right);
                EXPECT_GE(p.y, panel.bounds.top);
                EXPECT_LE(p.y, panel.bounds.bottom);
            }
        }
        EXPECT_EQ(corners, 30);
        // The house is 16 wide and 24 deep: the box is at least that in the top view.
        if (projection == Projection::Top) {
            EXPECT_GE(panel.bounds.right - panel.bounds.left, 16);
            EXPECT_GE(panel.bounds.bottom - panel.bounds.top, 24);
        }
    }
}

// The world through OpenGL's P·V: the same house in the same place as the textbook's last
// stage (x and y as there, x/-z and y/-z for kind 2), the view volume's corners on the NDC
// cube, front at z = -1 and back at 1, and the cube's twelve edges where the canonical
// volume's were.
TEST(DrawingOpenGl, TheHouseThroughPVLandsWhereTheTextbookPutsIt)
{
    for (ProjectionKind kind : KINDS) {
        SCOPED_TRACE(kind);
        const ViewDrawing textbook = drawView(HOUSE, kind, NormalizationMethod::Textbook);
        const StageDrawing gl = openGlStage(textbook, openGlView(HOUSE, kind).product);
        ASSERT_TRUE(gl.drawable);
        EXPECT_EQ(gl.title, "P·V = ");
        const StageDrawing& last = textbook.stages.back();
        const std::vector<StageSegment> ours = housePieces(gl), theirs = housePieces(last);
        ASSERT_EQ(ours.size(), theirs.size());
        ASSERT_FALSE(ours.empty());
        const auto onScreen = [kind](Point3 p) {
            return kind == PROJ_PERSPECTIVE ? Point3{p.x / -p.z, p.y / -p.z, 0} : Point3{p.x, p.y, 0};
        };
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].ink, theirs[i].ink);
            expectPoint({ours[i].a.x, ours[i].a.y, 0}, onScreen(theirs[i].a), 1e-4);
            expectPoint({ours[i].b.x, ours[i].b.y, 0}, onScreen(theirs[i].b), 1e-4);
        }
        // Nothing at the eye, which NDC sends to infinity: every point near the cube.
        for (const StageSegment& s : gl.segments) {
            EXPECT_NE(s.ink, Ink::Dop);
            for (Point3 p : {s.a, s.b}) {
                for (double c : {p.x, p.y, p.z}) EXPECT_LT(std::fabs(c), 100);
            }
        }
        for (const StageMark& m : gl.marks) EXPECT_NE(m.label, "PRP");
        int cube = 0;
        for (const StageSegment& s : gl.segments) {
            if (s.ink == Ink::VolumeFront) {
                EXPECT_NEAR(s.a.z, -1, 1e-4);
                EXPECT_NEAR(std::fabs(s.a.x), 1, 1e-4);
            }
            if (s.ink == Ink::VolumeBack) {
                EXPECT_NEAR(s.b.z, 1, 1e-4);
            }
            if (s.ink != Ink::Canonical) continue;
            ++cube;
            for (Point3 p : {s.a, s.b}) {
                for (double c : {p.x, p.y, p.z}) EXPECT_EQ(std::fabs(c), 1.0);
            }
            // An edge of the cube: its ends apart along one axis, by 2.
            const double d = std::fabs(s.a.x - s.b.x) + std::fabs(s.a.y - s.b.y) + std::fabs(s.a.z - s.b.z);
            EXPECT_EQ(d, 2.0);
        }
        EXPECT_EQ(cube, 12);
    }
    Matrix4 broken = openGlView(HOUSE, PROJ_PERSPECTIVE).product;
    broken.e[5] = NAN;
    EXPECT_FALSE(openGlStage(drawView(HOUSE, PROJ_PERSPECTIVE, NormalizationMethod::Textbook),
                             broken).drawable);
}
