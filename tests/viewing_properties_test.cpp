// Generated views, checked against what must hold for any view rather than against
// values worked out by hand.
#include "viewing.h"

#include "report_shape.h"

#include <gtest/gtest.h>

#include <array>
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

}  // namespace
