/*
 * Follows the view volume through a normalization in double precision and judges where it lands.
 * The corners are built in view coordinates, carried to world coordinates and sent through the
 * float total; canonicalFit then compares the results with the canonical volume and adds the
 * checks of the frame and the orientation. Nothing is kept between calls, so the view, kind and
 * normalization passed together must belong together. clipToPositiveW stands apart from that path:
 * it trims a homogeneous segment before its ends are divided by w.
 */
#include "stages.h"

#include "step_formulas.h"

#include <algorithm>
#include <cmath>

Point4 transformPoint(const Matrix4& m, Point3 p)
{
    auto row = [&](int r) {
        const float* e = m.e + 4 * r;
        return double(e[0]) * p.x + double(e[1]) * p.y + double(e[2]) * p.z + double(e[3]);
    };
    return {row(0), row(1), row(2), row(3)};
}

// A zero w is not caught here: it gives infinities or NaN, which canonicalFit detects with
// isfinite.
Point3 divideByW(Point4 p)
{
    return {p.x / p.w, p.y / p.w, p.z / p.w};
}

// The axes are worked out in float and then widened, so they carry the float rounding of R rather
// than being recomputed in double.
ViewFrame viewFrame(const ViewSpec& view)
{
    Matrix4 r;
    viewRotationMatrix(view, r);
    auto axis = [&](int row) {
        return Point3{r.e[4 * row], r.e[4 * row + 1], r.e[4 * row + 2]};
    };
    return {axis(0), axis(1), axis(2)};
}

Point3 viewToWorld(const ViewSpec& view, Point3 uvn)
{
    // R's rows are the axes, so its transpose carries (u, v, n) back to world directions.
    const ViewFrame f = viewFrame(view);
    return {view.vrp.x + uvn.x * f.u.x + uvn.y * f.v.x + uvn.z * f.n.x,
            view.vrp.y + uvn.x * f.u.y + uvn.y * f.v.y + uvn.z * f.n.y,
            view.vrp.z + uvn.x * f.u.z + uvn.y * f.v.z + uvn.z * f.n.z};
}

// The window lies in the plane n = 0. Both kinds of projector divide by prp.z, directly or as
// -dop.z, so it must not be zero.
std::array<Point3, 8> viewVolumeCorners(const ViewSpec& view, ProjectionKind kind)
{
    const ViewWindow& w = view.window;
    const double windowCorners[4][2] = {
        {w.umin, w.vmin}, {w.umax, w.vmin}, {w.umax, w.vmax}, {w.umin, w.vmax}};
    const Point3 prp{view.prp.x, view.prp.y, view.prp.z};
    const Point3 cw{(double(w.umin) + w.umax) / 2, (double(w.vmin) + w.vmax) / 2, 0};
    const Point3 dop{cw.x - prp.x, cw.y - prp.y, cw.z - prp.z};
    std::array<Point3, 8> corners{};
    for (int plane = 0; plane < 2; ++plane) {
        const double depth = plane == 0 ? view.front : view.back;
        for (int i = 0; i < 4; ++i) {
            const Point3 onWindow{windowCorners[i][0], windowCorners[i][1], 0};
            Point3& c = corners[static_cast<size_t>(4 * plane + i)];
            if (kind == PROJ_PARALLEL) {
                // Along DOP from the window corner until n = depth.
                const double t = depth / dop.z;
                // With dop = (2, 0, -4) and depth = -2, t is 0.5 and the corner moves by 1 in u.
                c = {onWindow.x + t * dop.x, onWindow.y + t * dop.y, depth};
            } else {
                // Along the ray from prp through the window corner until n = depth.
                const double t = (prp.z - depth) / prp.z;
                // With prp.z = 6 and depth = -3, t is 1.5, so a window corner 2 from prp.x ends up
                // 3 from it. At depth = prp.z, t is 0 and the four corners meet in the eye.
                c = {prp.x + t * (onWindow.x - prp.x), prp.y + t * (onWindow.y - prp.y), depth};
            }
        }
    }
    return corners;
}

std::array<Point3, 8> viewVolumeWorldCorners(const ViewSpec& view, ProjectionKind kind)
{
    std::array<Point3, 8> corners = viewVolumeCorners(view, kind);
    for (Point3& c : corners) {
        c = viewToWorld(view, c);
    }
    return corners;
}

// With prp.z = 6, front = 3 and back = -3 this is -(-3 / -9) = -1/3.
double canonicalFrontDepth(const ViewSpec& view)
{
    return frontDepthIn<double>(view);
}

CanonicalFit canonicalFit(const ViewSpec& view, ProjectionKind kind,
                          const ViewNormalization& normalization)
{
    CanonicalFit fit{};
    const std::array<Point3, 8> world = viewVolumeWorldCorners(view, kind);
    const bool perspective = kind == PROJ_PERSPECTIVE;
    // The canonical perspective volume keeps the front plane where S puts it.
    fit.frontWanted = perspective ? canonicalFrontDepth(view) : 0.0;
    fit.backWanted = -1.0;
    // A NaN fails this comparison, so it counts as out of place.
    auto near = [](double value, double wanted) {
        return std::fabs(value - wanted) <= CANONICAL_TOLERANCE;
    };
    fit.finite = true;
    fit.cornersInPlace = true;
    // The ranges start inverted so that the first finite corner sets both ends.
    fit.xLow = fit.yLow = fit.frontLow = fit.backLow = INFINITY;
    fit.xHigh = fit.yHigh = fit.frontHigh = fit.backHigh = -INFINITY;
    for (size_t i = 0; i < 8; ++i) {
        const Point4 p = transformPoint(normalization.total, world[i]);
        fit.transformed[i] = p;
        // Kind 2 stays homogeneous with w = 1; its sides are the planes x = ±z, y = ±z.
        const Point3 q = perspective ? Point3{p.x, p.y, p.z} : divideByW(p);
        fit.landed[i] = q;
        // Dividing by -z turns the sloping sides into -1 and 1: at z = -1/3, x = 1/3 gives 1.
        const double sx = perspective ? q.x / -q.z : q.x;
        const double sy = perspective ? q.y / -q.z : q.y;
        // This flag is needed because std::min and std::max, with the new value as second
        // argument, keep the old bound when that value is NaN; the ranges alone would hide a bad
        // corner.
        if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(q.z)) {
            fit.finite = false;
        }
        fit.xLow = std::min(fit.xLow, sx);
        fit.xHigh = std::max(fit.xHigh, sx);
        fit.yLow = std::min(fit.yLow, sy);
        fit.yHigh = std::max(fit.yHigh, sy);
        // Corners 0 to 3 are on the front plane, the order viewVolumeCorners gives; the references
        // send z into the matching range.
        double& low = i < 4 ? fit.frontLow : fit.backLow;
        double& high = i < 4 ? fit.frontHigh : fit.backHigh;
        low = std::min(low, q.z);
        high = std::max(high, q.z);
        // Every corner on its own side, not just the ranges right: (umin, vmin) at (-1, -1).
        const size_t c = i % 4;
        // Corners 0 and 3 have umin, and corners 0 and 1 have vmin. A volume turned by half a turn
        // about its axis would have the right ranges but fail here.
        const double wantX = (c == 0 || c == 3) ? -1 : 1;
        const double wantY = c < 2 ? -1 : 1;
        fit.cornersInPlace = fit.cornersInPlace && near(sx, wantX) && near(sy, wantY);
    }
    fit.sidesLand = near(fit.xLow, -1) && near(fit.xHigh, 1) && near(fit.yLow, -1) &&
                    near(fit.yHigh, 1);
    fit.frontLands = near(fit.frontLow, fit.frontWanted) && near(fit.frontHigh, fit.frontWanted);
    fit.backLands = near(fit.backLow, fit.backWanted) && near(fit.backHigh, fit.backWanted);
    // The corners lie on the front and back planes.
    fit.aheadOfEye = kind == PROJ_PARALLEL || (view.front < view.prp.z && view.back < view.prp.z);
    // steps[1] has to be the rotation step, since its first three rows are tested as the axes.
    fit.frameOrthonormal = frameCheck(normalization.steps[1].matrix).orthonormal;
    // A sign of 0, from a flat or non-finite map, fails as a mirrored one does.
    fit.orientationKept = orientationSign(view, kind, normalization) > 0;
    fit.lands = fit.finite && fit.sidesLand && fit.cornersInPlace && fit.frontLands &&
                fit.backLands && fit.aheadOfEye && fit.frameOrthonormal && fit.orientationKept;
    return fit;
}

// Tests lengths and angles only: a mirrored frame passes, and handedness is left to
// orientationSign. The fourth column is not read, and a NaN element in the rows makes orthonormal
// false.
FrameCheck frameCheck(const Matrix4& r)
{
    FrameCheck check{};
    auto dot = [&](int a, int b) {
        double sum = 0;
        for (int k = 0; k < 3; ++k) sum += double(r.e[4 * a + k]) * r.e[4 * b + k];
        return sum;
    };
    check.orthonormal = true;
    for (int i = 0; i < 3; ++i) {
        check.length[i] = std::sqrt(dot(i, i));
        check.orthonormal = check.orthonormal &&
                            std::fabs(check.length[i] - 1) <= FRAME_LENGTH_TOLERANCE;
    }
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int i = 0; i < 3; ++i) {
        check.product[i] = dot(pairs[i][0], pairs[i][1]);
        check.orthonormal = check.orthonormal &&
                            std::fabs(check.product[i]) <= FRAME_PRODUCT_TOLERANCE;
    }
    return check;
}

namespace {

// The determinant of a 4x4 matrix in double, by cofactors along pairs of rows.
double determinant(const Matrix4& m)
{
    auto e = [&](int r, int c) { return double(m.e[4 * r + c]); };
    // 2x2 minors of rows 0 and 1, and of rows 2 and 3, for each pair of columns.
    const int cols[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    double det = 0;
    for (int i = 0; i < 6; ++i) {
        const int a = cols[i][0], b = cols[i][1];
        // The order of cols puts complementary pairs at i and 5 - i: (0, 2) at 1 meets (1, 3) at
        // 4. Reordering the table would break both this and the sign below.
        const int c = cols[5 - i][0], d = cols[5 - i][1];  // the complementary pair
        const double top = e(0, a) * e(1, b) - e(0, b) * e(1, a);
        const double bottom = e(2, c) * e(3, d) - e(2, d) * e(3, c);
        // The sign of the permutation (a, b, c, d).
        const double sign = (i == 1 || i == 4) ? -1 : 1;
        det += sign * top * bottom;
    }
    return det;
}

}  // namespace

int orientationSign(const ViewSpec& view, ProjectionKind kind,
                    const ViewNormalization& normalization)
{
    double det = determinant(normalization.total);
    if (kind == PROJ_PERSPECTIVE) {
        // The total of kind 2 stops before the perspective division matrix, so that matrix's
        // determinant is multiplied in; zmin = -1/3 gives (1/3) / (2/3) = 0.5, which keeps the
        // sign. When front equals back, zmin is -1 and the divisor is zero.
        const double zmin = canonicalFrontDepth(view);
        det *= -zmin / (1 + zmin);
    }
    // An infinite determinant would otherwise be reported as a definite sign.
    if (!std::isfinite(det)) return 0;
    return det > 0 ? 1 : det < 0 ? -1 : 0;
}

// Changes at most one endpoint, in place, and leaves both as they were when it returns false.
// epsilon must be positive to keep w away from zero.
bool clipToPositiveW(Point4& a, Point4& b, double epsilon)
{
    const bool aIn = a.w >= epsilon, bIn = b.w >= epsilon;
    if (aIn && bIn) {
        return true;
    }
    if (!aIn && !bIn) {
        return false;
    }
    // The point where w = epsilon, interpolated linearly in homogeneous space, where
    // straight lines stay straight.
    const double t = (epsilon - a.w) / (b.w - a.w);
    // Exactly one end is inside here, so the divisor b.w - a.w cannot be zero. With a.w = -1, b.w
    // = 3 and epsilon = 1, t is 0.5 and the midpoint replaces a. w is set to epsilon itself, so
    // rounding cannot leave it just below the limit.
    const Point4 cut{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z),
                     epsilon};
    (aIn ? b : a) = cut;
    return true;
}
