/*
 * Checks the view transform from two sides: the text of the steps that computeViewTransform
 * prints, and the matrix it hands back. Both come through run, which captures stdout around a
 * single call. The house view is compared digit by digit with expected reports, while views that
 * divide by zero or hold NaN are held only to the shape of the output. Variations are made on
 * copies of VIEW, so the tests don't affect one another.
 */
#include "viewing.h"

#include "expected_reports.h"
#include "report_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The documented view of the house, written out here rather than taken from the viewer.
const ViewSpec VIEW = {{16, 0, 54}, {1, 0, 1}, {0, 1, 0}, {0, 25, 28.2f},
                       {-20, 20, -5, 35}, -1, -30};

// GoogleTest allows one stdout capture at a time, so the capture begins and ends within this call;
// out is filled as a side effect for callers that check the matrix too.
std::string run(const ViewSpec& view, ProjectionKind kind, GlMatrix& out)
{
    testing::internal::CaptureStdout();
    computeViewTransform(view, kind, out);
    return testing::internal::GetCapturedStdout();
}

TEST(ComputeViewTransform, PrintsTheStepsOfEachKindForTheHouseView)
{
    struct Case {
        ProjectionKind kind;
        // The perspective case reuses the first four kind-3 reports, so it relies on their order.
        // Its own S scales x and y by 28.2 * 2 / (40 * 58.2) = 0.024227 and z by -1 / 58.2 =
        // -0.017182.
        std::vector<ExpectedReport> reports;
    } cases[] = {
        {PROJ_PERSPECTIVE_TO_PARALLEL, HOUSE_KIND3},
        {PROJ_PERSPECTIVE,
         {HOUSE_KIND3[0], HOUSE_KIND3[1], HOUSE_KIND3[2], HOUSE_KIND3[3],
          {"Paso 5 S  = ",
           {"0.024227 0.000000 0.000000 0.000000 ", "0.000000 0.024227 0.000000 0.000000 ",
            "0.000000 0.000000 -0.017182 0.000000 ", "0.000000 0.000000 0.000000 1.000000 "}},
          {"Transformacion Total ",
           {"0.022207 0.000000 -0.012055 0.093239 ", "-0.004759 0.024227 -0.004759 -0.082792 ",
            "-0.012150 0.000000 -0.012150 1.335008 ", "0.000000 0.000000 0.000000 1.000000 "}}}},
        {PROJ_PARALLEL,
         {HOUSE_T1, HOUSE_R,
          // DOP = window centre - prp = (0, -10, -28.2): the shear is -DOP.xy / DOP.z.
          {"Paso 3 Sh = ",
           {"1.000000 0.000000 0.000000 0.000000 ", "0.000000 1.000000 -0.354610 0.000000 ",
            "0.000000 0.000000 1.000000 0.000000 ", "0.000000 0.000000 0.000000 1.000000 "}},
          {"Paso 4 T  = ",
           {"1.000000 0.000000 0.000000 0.000000 ", "0.000000 1.000000 0.000000 -15.000000 ",
            "0.000000 0.000000 1.000000 1.000000 ", "0.000000 0.000000 0.000000 1.000000 "}},
          {"Paso 4 S  = ",
           {"0.050000 0.000000 0.000000 0.000000 ", "0.000000 0.050000 0.000000 0.000000 ",
            "0.000000 0.000000 0.034483 0.000000 ", "0.000000 0.000000 0.000000 1.000000 "}},
          {"Transformacion Total ",
           {"0.035355 0.000000 -0.035355 1.343503 ", "-0.012537 0.050000 -0.012537 0.127615 ",
            "0.024383 0.000000 0.024383 -1.672327 ", "0.000000 0.000000 0.000000 1.000000 "}}}},
    };
    for (const Case& c : cases) {
        GlMatrix out;
        // The whole text is compared, so a change in titles, spacing, step order or the sixth
        // decimal fails here.
        EXPECT_EQ(run(VIEW, c.kind, out), reportsText(c.reports)) << "kind " << c.kind;
    }
}

// zmin = -(front - prp.z) / (back - prp.z), worked by hand.
TEST(TextbookFrontDepth, IsWhereTheFrontPlaneLandsWithTheBackAtMinusOne)
{
    struct Case {
        float prpZ, front, back, zmin;
    } cases[] = {
        {10, 2, -6, -0.5f},      // -(-8)/(-16)
        {5, 0, -15, -0.25f},     // -(-5)/(-20)
        {4, 3, -4, -0.125f},     // -(-1)/(-8)
        {-2, -6, 6, 0.5f},       // planes on both sides of the eye: -(-4)/8
        {1, -1, -3, -0.5f},      // -(-2)/(-4)
    };
    for (const Case& c : cases) {
        ViewSpec view = VIEW;
        view.prp.z = c.prpZ;
        view.front = c.front;
        view.back = c.back;
        // Exact equality works because these quotients are powers of two, which a float holds
        // without rounding; the house's -146/291 is not, hence the tolerance below.
        EXPECT_EQ(textbookFrontDepth(view), c.zmin) << c.prpZ << " " << c.front << " " << c.back;
    }
    // The house: -(-1 - 28.2)/(-30 - 28.2) = -146/291, to float precision.
    EXPECT_NEAR(textbookFrontDepth(VIEW), -146.0 / 291, 1e-7);
}

TEST(ComputeViewTransform, HandsBackTheTransposedTotal)
{
    // The kind-3 total printed above, row by row; out must hold it column by column.
    const float total[16] = {0.022207f, 0.0f, -0.012055f, 0.093239f,
                             -0.004759f, 0.024227f, -0.004759f, -0.082792f,
                             0.012150f, 0.0f, 0.012150f, -1.335008f,
                             -0.012150f, 0.0f, -0.012150f, 1.335008f};
    GlMatrix out;
    run(VIEW, PROJ_PERSPECTIVE_TO_PARALLEL, out);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Row r, column c sits at 4 * c + r: the 0.093239 of row 0, column 3 is out.e[12]. The
            // tolerance covers the rounding of the table to six decimals.
            EXPECT_NEAR(out.e[4 * c + r], total[4 * r + c], 1e-6) << "row " << r << " col " << c;
        }
        // The division matrix makes w = -z exactly.
        EXPECT_EQ(out.e[4 * r + 3], -out.e[4 * r + 2]) << "column " << r;
    }
}

TEST(ComputeViewTransform, UnknownKindsBehaveAsPerspectiveToParallel)
{
    GlMatrix expected;
    const std::string expectedText = run(VIEW, PROJ_PERSPECTIVE_TO_PARALLEL, expected);
    // Values on both sides of the valid 1 to 3, plus a negative one.
    for (ProjectionKind kind : {0, 4, -1}) {
        GlMatrix out;
        EXPECT_EQ(run(VIEW, kind, out), expectedText) << "kind " << kind;
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(out.e[i], expected.e[i]) << "kind " << kind << " element " << i;
        }
    }
}

TEST(ComputeViewTransform, DegenerateViewsComputeThroughAndPrintSixReports)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ViewSpec upAlongNormal = VIEW;
    // Twice vpn, so the cross product that should give u is zero.
    upAlongNormal.vup = {2, 0, 2};
    ViewSpec emptyWindow = VIEW;
    // The order is umin, umax, vmin, vmax, so both sides have zero length and the window scale
    // divides by zero.
    emptyWindow.window = {3, 3, 7, 7};
    ViewSpec flat = VIEW;  // vrp.z = 0, prp.z = 0 and front = back
    flat.vrp.z = 0;
    // With the window centre at depth 0, this makes DOP.z zero, the divisor of the parallel shear.
    flat.prp.z = 0;
    flat.front = flat.back;
    ViewSpec backAtCentre = VIEW;
    // Makes back - prp.z zero, the divisor of the perspective depth scale.
    backAtCentre.back = backAtCentre.prp.z;
    ViewSpec nonFinite = VIEW;
    nonFinite.vpn = {nan, 0, 1};
    nonFinite.prp.x = inf;

    for (const ViewSpec& view : {upAlongNormal, emptyWindow, flat, backAtCentre, nonFinite}) {
        for (ProjectionKind kind : {1, 2, 3}) {
            SCOPED_TRACE("kind " + std::to_string(kind));
            GlMatrix out;
            // Only the shape is checked, as the numbers may be infinite or NaN; kinds 2 and 3
            // share their titles.
            EXPECT_EQ(reportShapeProblem(run(view, kind, out), kind == PROJ_PARALLEL
                                                                   ? PARALLEL_TITLES
                                                                   : PERSPECTIVE_TITLES),
                      "");
        }
    }

    // vup along vpn: u and v have no direction, so R's first two rows are zero.
    Matrix4 r;
    viewRotationMatrix(upAlongNormal, r);
    for (int i = 0; i < 8; ++i) {
        // Equality also rules out NaN, which a plain division by the zero length would give.
        EXPECT_EQ(r.e[i], 0.0f) << "element " << i;
    }
    // Matrix4 is stored row by row, so element 8 starts the third row: n.x = 1/sqrt 2, unaffected
    // by vup.
    EXPECT_FLOAT_EQ(r.e[8], std::sqrt(0.5f));
}

}  // namespace
