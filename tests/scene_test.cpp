#include "scene.h"

#include "expected_reports.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProjectionBounds, KeepsTheSceneAspectCorrect)
{
    struct Case {
        int width, height;
        ProjectionBounds expected;
    } cases[] = {
        {300, 300, {300, 300, -1, 1, -1, 1, -1, 1}},
        {600, 300, {600, 300, -2, 2, -1, 1, -1, 1}},
        {300, 600, {300, 600, -1, 1, -2, 2, -1, 1}},
        {300, 0, {300, 1, -300, 300, -1, 1, -1, 1}},   // height 0 counts as 1
        {0, 300, {1, 300, -1, 1, -300, 300, -1, 1}},   // and so does width 0
        {0, 0, {1, 1, -1, 1, -1, 1, -1, 1}},
        {640, 480, {640, 480, -4.0 / 3.0, 4.0 / 3.0, -1, 1, -1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ProjectionBounds b = projectionBounds(c.width, c.height, 1.0f);
        EXPECT_EQ(b.viewportWidth, c.expected.viewportWidth);
        EXPECT_EQ(b.viewportHeight, c.expected.viewportHeight);
        EXPECT_FLOAT_EQ(b.left, c.expected.left);
        EXPECT_FLOAT_EQ(b.right, c.expected.right);
        EXPECT_FLOAT_EQ(b.bottom, c.expected.bottom);
        EXPECT_FLOAT_EQ(b.top, c.expected.top);
        EXPECT_EQ(b.nearZ, c.expected.nearZ);
        EXPECT_EQ(b.farZ, c.expected.farZ);
    }
    EXPECT_EQ(sceneHalfExtent, 1.0f);
}

TEST(ComputeHouseView, PrintsTheBuiltInViewsReports)
{
    GlMatrix out;
    testing::internal::CaptureStdout();
    computeHouseView(out, PROJ_PERSPECTIVE_TO_PARALLEL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), reportsText(HOUSE_KIND3));
}

}  // namespace
