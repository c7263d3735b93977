#include "scene.h"

#include "expected_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(ViewWindowBounds, KeepTheViewWindowsShape)
{
    // The view window's rectangle, aspect wide to 1 tall, is the largest that fits:
    // canonical x spans 2 * aspect * unit pixels and y 2 * unit, unit = min(h, w / aspect) / 2.
    struct Case {
        int width, height;
        double aspect;
        double right, top;
    } cases[] = {
        {300, 300, 1, 1, 1},            // a square window: house-viewer's bounds
        {600, 300, 1, 2, 1},
        {300, 600, 1, 1, 2},
        {225, 300, 0.75, 1, 1},         // a 24 x 32 view window fills a 225 x 300 window
        {450, 300, 0.75, 2, 1},         // widened: x shows twice the view window
        {225, 600, 0.75, 1, 2},         // heightened: y does
        {400, 200, 2, 1, 1},
        {400, 100, 2, 2, 1},
        {400, 400, 2, 1, 2},
        {0, 0, 1, 1, 1},                // an empty window counts as 1 x 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " aspect " +
                     std::to_string(c.aspect));
        const ProjectionBounds b = viewWindowBounds(c.width, c.height, 1.0f, c.aspect);
        EXPECT_EQ(b.viewportWidth, std::max(c.width, 1));
        EXPECT_EQ(b.viewportHeight, std::max(c.height, 1));
        EXPECT_DOUBLE_EQ(b.right, c.right);
        EXPECT_DOUBLE_EQ(b.left, -c.right);
        EXPECT_DOUBLE_EQ(b.top, c.top);
        EXPECT_DOUBLE_EQ(b.bottom, -c.top);
        EXPECT_EQ(b.nearZ, -1);
        EXPECT_EQ(b.farZ, 1);
    }
    // The first shape: 300 pixels along the longer side; aspects beyond 8 : 1 held at 8.
    struct Shape {
        ViewWindow window;
        int width, height;
    } shapes[] = {
        {{-12, 12, -16, 16}, 225, 300}, {{-20, 20, -5, 35}, 300, 300}, {{0, 40, 0, 10}, 300, 75},
        {{12, -12, -16, 16}, 225, 300},  // mirrored: the same shape
        {{0, 1000, 0, 1}, 300, 38},      {{0, 0, 0, 10}, 300, 300},   // flat: square
    };
    for (const Shape& s : shapes) {
        const WindowShape shape = initialWindowShape(viewWindowAspect(s.window), 300);
        EXPECT_EQ(shape.width, s.width) << s.window.umin << " " << s.window.umax;
        EXPECT_EQ(shape.height, s.height) << s.window.umin << " " << s.window.umax;
    }
}

TEST(ComputeHouseView, PrintsTheBuiltInViewsReports)
{
    GlMatrix out;
    testing::internal::CaptureStdout();
    computeHouseView(out, PROJ_PERSPECTIVE_TO_PARALLEL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), reportsText(HOUSE_KIND3));
}

}  // namespace
