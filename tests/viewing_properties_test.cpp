// Generated views, checked against what must hold for any view rather than against
// values worked out by hand.
#include "viewing.h"

#include "diagnose.h"
#include "report_shape.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr int CASES = 3000;

class ViewGenerator {
public:
    explicit ViewGenerator(unsigned seed) : random_(seed) {}

    float uniform(float lo, float hi)
    {
        return std::uniform_real_distribution<float>(lo, hi)(random_);
    }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    Vector3 vector(float extent)
    {
        return {uniform(-extent, extent), uniform(-extent, extent), uniform(-extent, extent)};
    }

    // A view with finite fields, a real frame, a window of some size, a centre of
    // projection off the view plane and front apart from back.
    ViewSpec wellFormed()
    {
        ViewSpec s;
        s.vrp = vector(100);
        do {
            s.vpn = vector(10);
            s.vup = vector(10);
        } while (sine(s.vup, s.vpn) < 0.1);
        s.prp = vector(30);
        s.prp.z = (below(2) ? 1 : -1) * uniform(5, 60);
        float umin = uniform(-40, 40), vmin = uniform(-40, 40);
        s.window = {umin, umin + uniform(1, 60), vmin, vmin + uniform(1, 60)};
        s.front = uniform(-40, 40);
        s.back = s.front - uniform(1, 60);
        return s;
    }

    // A view broken in one to three of the ways that make the steps degenerate.
    ViewSpec degenerate()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const float odd[] = {nan, inf, -inf, 0.0f};
        ViewSpec s = wellFormed();
        for (int breaks = 1 + below(3); breaks > 0; --breaks) {
            switch (below(9)) {
            case 0: s.vpn = {0, 0, 0}; break;
            case 1: s.vup = {0, 0, 0}; break;
            case 2: s.vup = {s.vpn.x * 3, s.vpn.y * 3, s.vpn.z * 3}; break;
            case 3: s.window.umax = s.window.umin; break;
            case 4: s.window.vmax = s.window.vmin; break;
            case 5: s.front = s.back; break;
            case 6: s.vrp.z = 0; break;
            case 7: s.back = s.prp.z; break;
            default: {
                // Any one field becomes NaN, an infinity or zero.
                float* fields[] = {&s.vrp.x, &s.vrp.y, &s.vrp.z, &s.vpn.x, &s.vpn.y, &s.vpn.z,
                                   &s.vup.x, &s.vup.y, &s.vup.z, &s.prp.x, &s.prp.y, &s.prp.z,
                                   &s.window.umin, &s.window.umax, &s.window.vmin,
                                   &s.window.vmax, &s.front, &s.back};
                *fields[below(18)] = odd[below(4)];
            }
            }
        }
        return s;
    }

private:
    static double sine(Vector3 a, Vector3 b)
    {
        Vector3 c = crossProduct(a, b);
        double la = std::hypot(a.x, a.y, a.z), lb = std::hypot(b.x, b.y, b.z);
        return std::hypot(c.x, c.y, c.z) / (la * lb + 1e-30);
    }

    std::mt19937 random_;
};

std::string describe(const ViewSpec& s)
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "vrp (%g, %g, %g) vpn (%g, %g, %g) vup (%g, %g, %g) prp (%g, %g, %g) "
                  "window (%g, %g, %g, %g) front %g back %g",
                  s.vrp.x, s.vrp.y, s.vrp.z, s.vpn.x, s.vpn.y, s.vpn.z, s.vup.x, s.vup.y,
                  s.vup.z, s.prp.x, s.prp.y, s.prp.z, s.window.umin, s.window.umax,
                  s.window.vmin, s.window.vmax, s.front, s.back);
    return text;
}

// Runs computeViewTransform with its reports captured; builds the same normalization
// apart from it, for the exact total.
struct Outcome {
    GlMatrix gl;
    ViewNormalization steps;
    std::string printed;
};

Outcome normalize(const ViewSpec& view, ProjectionKind kind)
{
    Outcome o;
    testing::internal::CaptureStdout();
    computeViewTransform(view, kind, o.gl);
    o.printed = testing::internal::GetCapturedStdout();
    buildViewNormalization(view, kind, o.steps);
    return o;
}

TEST(GeneratedViews, WellFormedViewsNormalizeIntoTheCanonicalVolumes)
{
    ViewGenerator generate(20261215);
    for (int i = 0; i < CASES; ++i) {
        const ViewSpec view = generate.wellFormed();
        SCOPED_TRACE(describe(view));
        for (ProjectionKind kind : {PROJ_PARALLEL, PROJ_PERSPECTIVE,
                                    PROJ_PERSPECTIVE_TO_PARALLEL}) {
            Outcome o = normalize(view, kind);
            // The matrix handed to GL is the printed total, transposed, bit for bit.
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    ASSERT_EQ(o.gl.e[4 * c + r], o.steps.total.e[4 * r + c]) << "kind " << kind;
                }
            }
            ASSERT_EQ(reportShapeProblem(o.printed, kind == PROJ_PARALLEL ? PARALLEL_TITLES
                                                                          : PERSPECTIVE_TITLES),
                      "");
        }

        // R's rows are an orthonormal frame.
        Matrix4 r;
        viewRotationMatrix(view, r);
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                double dot = 0;
                for (int k = 0; k < 3; ++k) dot += double(r.e[4 * a + k]) * r.e[4 * b + k];
                ASSERT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-5) << "rows " << a << ", " << b;
            }
        }

        // Kind 3: the division matrix makes the last row the negated third, exactly.
        ViewNormalization kind3;
        buildViewNormalization(view, PROJ_PERSPECTIVE_TO_PARALLEL, kind3);
        for (int c = 0; c < 4; ++c) {
            ASSERT_EQ(kind3.total.e[12 + c], -kind3.total.e[8 + c]) << "column " << c;
        }

        // Parallel kind: the eight corners of the view volume, the window's corners
        // carried along the direction of projection to the front and back planes, land
        // on the corners of x, y in [-1, 1], z in [-1, 0]. The frame is built here in
        // double from vpn and vup.
        Outcome parallel = normalize(view, PROJ_PARALLEL);
        auto unit = [](double x, double y, double z) {
            double l = std::sqrt(x * x + y * y + z * z);
            return std::array<double, 3>{x / l, y / l, z / l};
        };
        auto n = unit(view.vpn.x, view.vpn.y, view.vpn.z);
        auto u = unit(view.vup.y * view.vpn.z - view.vup.z * view.vpn.y,
                      view.vup.z * view.vpn.x - view.vup.x * view.vpn.z,
                      view.vup.x * view.vpn.y - view.vup.y * view.vpn.x);
        std::array<double, 3> v{n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2],
                                n[0] * u[1] - n[1] * u[0]};
        const ViewWindow& w = view.window;
        double cu = (double(w.umin) + w.umax) / 2, cv = (double(w.vmin) + w.vmax) / 2;
        double dop[3] = {cu - view.prp.x, cv - view.prp.y, -double(view.prp.z)};
        for (int corner = 0; corner < 8; ++corner) {
            bool right = corner & 1, up = corner & 2, back = corner & 4;
            double depth = back ? view.back : view.front;
            double vrc[3] = {(right ? w.umax : w.umin) + depth * dop[0] / dop[2],
                             (up ? w.vmax : w.vmin) + depth * dop[1] / dop[2], depth};
            double world[4] = {view.vrp.x + vrc[0] * u[0] + vrc[1] * v[0] + vrc[2] * n[0],
                               view.vrp.y + vrc[0] * u[1] + vrc[1] * v[1] + vrc[2] * n[1],
                               view.vrp.z + vrc[0] * u[2] + vrc[1] * v[2] + vrc[2] * n[2], 1};
            double out[4] = {0, 0, 0, 0};
            for (int row = 0; row < 4; ++row) {
                for (int col = 0; col < 4; ++col) {
                    out[row] += parallel.gl.e[4 * col + row] * world[col];
                }
            }
            const double tolerance = 1e-3;
            ASSERT_NEAR(out[0], right ? 1 : -1, tolerance) << "corner " << corner;
            ASSERT_NEAR(out[1], up ? 1 : -1, tolerance) << "corner " << corner;
            ASSERT_NEAR(out[2], back ? -1 : 0, tolerance) << "corner " << corner;
            ASSERT_NEAR(out[3], 1, tolerance) << "corner " << corner;
        }
    }
}

TEST(GeneratedViews, DegenerateViewsAlwaysPrintSixReportsOfSixteenValues)
{
    ViewGenerator generate(424242);
    for (int i = 0; i < CASES; ++i) {
        const ViewSpec view = generate.degenerate();
        SCOPED_TRACE(describe(view));
        // Kinds 1 to 3, and one of the values that select kind 3.
        for (ProjectionKind kind : {1, 2, 3, generate.below(2) ? 0 : -7}) {
            GlMatrix out;
            testing::internal::CaptureStdout();
            computeViewTransform(view, kind, out);
            std::string printed = testing::internal::GetCapturedStdout();
            ASSERT_EQ(reportShapeProblem(printed, kind == PROJ_PARALLEL ? PARALLEL_TITLES
                                                                        : PERSPECTIVE_TITLES),
                      "")
                << "kind " << kind;
        }
    }
}

// ---- Every ill-posed view warned, and only those ---------------------------------------

// Whether the textbook normalization n of view, kind carries the view volume onto the
// canonical volume as a well-posed view's does, worked out here in double from the view's
// numbers and the float matrices:
// - R is a rotation to float precision: rows of length 1 within 1e-6 (rounding leaves
//   about 3e-7) and perpendicular within 1e-5;
// - every corner of the view volume, built from vpn and vup in double, lands where the
//   canonical volume has it, within 1e-3: kinds 1 and 3 after the division by w at
//   (±1, ±1, 0 or -1), kind 2 at x = ±z, y = ±z with z = zmin or -1;
// - for the perspective kinds the volume lies in front of the centre of projection
//   (front and back below prp.z);
// - the orientation is kept: for kind 1 det of the total's 3x3 part, for the perspective
//   kinds det(S·SH·R) times det of the textbook's M for the view, -zmin / (1 + zmin), is
//   positive. (M folds the depth order in: its determinant is positive only when the
//   front plane lies strictly between the eye and the back plane, -1 < zmin < 0.)
bool landsLikeAWellPosedView(const ViewSpec& v, ProjectionKind kind, const ViewNormalization& n)
{
    auto element = [](const Matrix4& m, int r, int c) { return double(m.e[4 * r + c]); };
    const Matrix4& r = n.steps[1].matrix;
    for (int a = 0; a < 3; ++a) {
        for (int b = a; b < 3; ++b) {
            double dot = 0;
            for (int k = 0; k < 3; ++k) dot += element(r, a, k) * element(r, b, k);
            const bool fits = a == b ? std::fabs(std::sqrt(dot) - 1) <= 1e-6 : std::fabs(dot) <= 1e-5;
            if (!fits) return false;
        }
    }
    const bool perspective = kind != PROJ_PARALLEL;
    if (perspective && !(v.front < v.prp.z && v.back < v.prp.z)) return false;

    // The frame in double, and the corners: window corners along their projectors.
    auto unit = [](std::array<double, 3> a) {
        const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        return std::array<double, 3>{a[0] / l, a[1] / l, a[2] / l};
    };
    auto cross = [](std::array<double, 3> a, std::array<double, 3> b) {
        return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                     a[0] * b[1] - a[1] * b[0]};
    };
    const std::array<double, 3> vpn{v.vpn.x, v.vpn.y, v.vpn.z}, vup{v.vup.x, v.vup.y, v.vup.z};
    const auto nAxis = unit(vpn), uAxis = unit(cross(vup, vpn)), vAxis = cross(nAxis, uAxis);
    const ViewWindow& w = v.window;
    const double cu = (double(w.umin) + w.umax) / 2, cv = (double(w.vmin) + w.vmax) / 2;
    const double zmin = -(double(v.front) - v.prp.z) / (double(v.back) - v.prp.z);
    for (int corner = 0; corner < 8; ++corner) {
        const bool right = corner & 1, up = corner & 2, back = corner & 4;
        const double depth = back ? v.back : v.front;
        const double wu = right ? w.umax : w.umin, wv = up ? w.vmax : w.vmin;
        double vrc[3];
        if (perspective) {
            const double t = (v.prp.z - depth) / v.prp.z;
            vrc[0] = v.prp.x + t * (wu - v.prp.x);
            vrc[1] = v.prp.y + t * (wv - v.prp.y);
        } else {
            vrc[0] = wu + depth * (cu - v.prp.x) / -double(v.prp.z);
            vrc[1] = wv + depth * (cv - v.prp.y) / -double(v.prp.z);
        }
        vrc[2] = depth;
        double world[4] = {1, 1, 1, 1};
        for (int i = 0; i < 3; ++i) {
            const double origin = i == 0 ? v.vrp.x : i == 1 ? v.vrp.y : v.vrp.z;
            world[i] = origin + vrc[0] * uAxis[i] + vrc[1] * vAxis[i] + vrc[2] * nAxis[i];
        }
        double p[4] = {0, 0, 0, 0};
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) p[row] += element(n.total, row, col) * world[col];
        }
        const double sx = right ? 1 : -1, sy = up ? 1 : -1;
        auto near = [](double value, double wanted) { return std::fabs(value - wanted) <= 1e-3; };
        const bool inPlace =
            kind == PROJ_PERSPECTIVE
                ? near(p[0], -sx * p[2]) && near(p[1], -sy * p[2]) && near(p[2], back ? -1 : zmin)
                : near(p[0] / p[3], sx) && near(p[1] / p[3], sy) && near(p[2] / p[3], back ? -1 : 0);
        if (!inPlace) return false;
    }

    auto det3 = [&](const Matrix4& m) {
        return element(m, 0, 0) * (element(m, 1, 1) * element(m, 2, 2) - element(m, 1, 2) * element(m, 2, 1)) -
               element(m, 0, 1) * (element(m, 1, 0) * element(m, 2, 2) - element(m, 1, 2) * element(m, 2, 0)) +
               element(m, 0, 2) * (element(m, 1, 0) * element(m, 2, 1) - element(m, 1, 1) * element(m, 2, 0));
    };
    if (!perspective) return det3(n.total) > 0;
    // T1 and T2 do not turn anything: the linear part is S·SH·R. M's determinant,
    // -zmin / (1 + zmin), is positive exactly when -1 < zmin < 0.
    return det3(n.steps[4].matrix) * det3(n.steps[3].matrix) * det3(r) > 0 && zmin > -1 && zmin < 0;
}

// A view a teacher would set: a real frame, a window at least 1 wide and tall, front at
// least 1 ahead of back, and the centre of projection at least 1 in front of the front
// plane and off the view plane.
ViewSpec wellPosedView(ViewGenerator& generate)
{
    ViewSpec s = generate.wellFormed();
    s.prp.z = s.front + generate.uniform(1, 60);
    if (std::fabs(s.prp.z) < 1) s.prp.z += 2;
    return s;
}

// One way of making a view ill-posed, and the start of the warning it must draw.
struct Breakage {
    const char* name;
    std::function<void(ViewSpec&)> apply;
    const char* warning;
    bool perspectiveOnly;
};

TEST(GeneratedViews, NoWarningExactlyWhenTheTextbookNormalizationLands)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Breakage> breakages = {
        {"vpn huge", [](ViewSpec& s) { s.vpn = {s.vpn.x * 1e20f, s.vpn.y * 1e20f, s.vpn.z * 1e20f}; },
         "warning: vpn is too large for float", false},
        {"vpn tiny", [](ViewSpec& s) { s.vpn = {s.vpn.x * 1e-25f, s.vpn.y * 1e-25f, s.vpn.z * 1e-25f}; },
         "warning: vpn is too small for float", false},
        {"vup huge", [](ViewSpec& s) { s.vup = {s.vup.x * 1e20f, s.vup.y * 1e20f, s.vup.z * 1e20f}; },
         "warning: vup is too large for float", false},
        {"vup tiny", [](ViewSpec& s) { s.vup = {s.vup.x * 1e-30f, s.vup.y * 1e-30f, s.vup.z * 1e-30f}; },
         "warning: vup is too small for float", false},
        {"vup along vpn", [](ViewSpec& s) { s.vup = {s.vpn.x * 2, s.vpn.y * 2, s.vpn.z * 2}; },
         "warning: vup is parallel to vpn", false},
        {"vpn zero", [](ViewSpec& s) { s.vpn = {0, 0, 0}; }, "warning: vpn is zero", false},
        {"umin > umax", [](ViewSpec& s) { std::swap(s.window.umin, s.window.umax); },
         "warning: umin > umax", false},
        {"vmin > vmax", [](ViewSpec& s) { std::swap(s.window.vmin, s.window.vmax); },
         "warning: vmin > vmax", false},
        {"umin = umax", [](ViewSpec& s) { s.window.umax = s.window.umin; },
         "warning: the window is empty, umax = umin", false},
        {"vmin = vmax", [](ViewSpec& s) { s.window.vmin = s.window.vmax; },
         "warning: the window is empty, vmax = vmin", false},
        {"window beyond float", [](ViewSpec& s) { s.window.umin = -3e38f; s.window.umax = 3e38f; },
         "warning: the window is too large for float", false},
        {"front = back", [](ViewSpec& s) { s.front = s.back; }, "warning: front = back", false},
        {"front behind back", [](ViewSpec& s) { std::swap(s.front, s.back); },
         "warning: front is behind back", false},
        {"a field infinite", [inf](ViewSpec& s) { s.vrp.y = inf; },
         "warning: the numbers overflow the float range", false},
        {"prp on the front plane", [](ViewSpec& s) { s.prp.z = s.front; },
         "warning: the centre of projection is on the front plane", true},
        {"prp on the back plane", [](ViewSpec& s) { s.prp.z = s.back; },
         "warning: back = prp.z", true},
        {"prp between the planes", [](ViewSpec& s) { s.prp.z = (s.front + s.back) / 2; },
         "warning: the centre of projection lies between front and back", true},
        {"prp behind the back plane", [](ViewSpec& s) { s.prp.z = s.back - 5; },
         "warning: the centre of projection is behind the back plane", true},
    };
    ViewGenerator generate(1215);
    int wellPosed = 0, illPosed = 0;
    for (int i = 0; i < 2000; ++i) {
        ViewSpec view = wellPosedView(generate);
        const Breakage* broken = nullptr;
        if (i % 2 == 1) {
            broken = &breakages[static_cast<size_t>(generate.below(static_cast<int>(breakages.size())))];
            broken->apply(view);
        }
        SCOPED_TRACE(std::string(broken ? broken->name : "well-posed") + ": " + describe(view));
        for (ProjectionKind kind : {PROJ_PARALLEL, PROJ_PERSPECTIVE, PROJ_PERSPECTIVE_TO_PARALLEL}) {
            ViewNormalization n;
            buildTextbookNormalization(view, kind, n);
            const std::vector<std::string> warnings =
                viewWarnings(view, kind, NormalizationMethod::Textbook, n);
            const bool lands = landsLikeAWellPosedView(view, kind, n);
            ASSERT_EQ(warnings.empty(), lands)
                << "kind " << kind << (warnings.empty() ? ": no warning" : ": " + warnings[0]);
            const bool expectsWarning =
                broken != nullptr && (!broken->perspectiveOnly || kind != PROJ_PARALLEL);
            if (expectsWarning) {
                ASSERT_FALSE(warnings.empty()) << "kind " << kind;
                ASSERT_EQ(warnings[0].rfind(broken->warning, 0), 0u) << "kind " << kind << ": " << warnings[0];
            }
            (warnings.empty() ? wellPosed : illPosed) += 1;
        }
    }
    // Both sides of the equivalence are exercised.
    EXPECT_GT(wellPosed, 3000);
    EXPECT_GT(illPosed, 2500);
}

}  // namespace
