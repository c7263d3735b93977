/*
 * Turns window sizes and view window shapes into projection bounds and first window sizes, and
 * normalizes the built-in view. The arithmetic calls no GL. An aspect from viewWindowAspect is
 * finite and positive, as viewWindowBounds and initialWindowShape need, since they divide by it.
 */
#include "scene.h"

#include <algorithm>
#include <cmath>

const float sceneHalfExtent = 1.0f;

void computeHouseView(GlMatrix& out, ProjectionKind kind)
{
    ViewSpec view = HOUSE_VIEW;
    computeViewTransform(view, kind, out);
}

ProjectionBounds projectionBounds(int width, int height, float halfExtent)
{
    if (height == 0) {
        height = 1;
    }
    if (width == 0) {
        width = 1;
    }
    const float l = halfExtent;
    ProjectionBounds b{width, height, -l, l, -l, l, -l, l};
    if (width <= height) {
        float stretch = l * static_cast<float>(height) / static_cast<float>(width);
        b.bottom = -stretch;
        b.top = stretch;
    } else {
        // At 400 x 200 with l = 1 this gives x from -2 to 2 against y from -1 to 1, 100 pixels per
        // unit both ways.
        float stretch = l * static_cast<float>(width) / static_cast<float>(height);
        b.left = -stretch;
        b.right = stretch;
    }
    return b;
}

ProjectionBounds viewWindowBounds(int width, int height, float halfExtent, double aspect)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Pixels per canonical unit of y: the view window's rectangle, aspect wide to 1 tall,
    // fills the window's height or its width, whichever it meets first.
    const double unit = std::min(static_cast<double>(height), width / aspect) / 2;
    // One canonical unit of x takes aspect * unit pixels. At 400 x 200 with aspect 4, unit is 50,
    // halfWidth 1 and halfHeight 2.
    const double halfWidth = width / (2 * aspect * unit) * halfExtent;
    const double halfHeight = height / (2 * unit) * halfExtent;
    const double l = halfExtent;
    return {width, height, -halfWidth, halfWidth, -halfHeight, halfHeight, -l, l};
}

double viewWindowAspect(const ViewWindow& window)
{
    constexpr double LIMIT = 8;
    const double wide = std::fabs(double(window.umax) - window.umin);
    const double tall = std::fabs(double(window.vmax) - window.vmin);
    const double aspect = wide / tall;
    // 0 / 0 is NaN and a zero height gives infinity; a zero width gives 0, which only the second
    // test catches.
    if (!std::isfinite(aspect) || !(aspect > 0)) return 1;
    return std::clamp(aspect, 1 / LIMIT, LIMIT);
}

WindowShape initialWindowShape(double aspect, int longSide)
{
    const auto shorter = [&](double ratio) { return static_cast<int>(std::lround(longSide * ratio)); };
    return aspect >= 1 ? WindowShape{longSide, shorter(1 / aspect)}
                       : WindowShape{shorter(aspect), longSide};
}
