#include "scene.h"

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
        float stretch = l * static_cast<float>(width) / static_cast<float>(height);
        b.left = -stretch;
        b.right = stretch;
    }
    return b;
}
