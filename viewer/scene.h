// The viewer's scene data and the parts of its window handling that need no GL:
// the built-in view of the house and the projection bounds of a window size.
#pragma once

#include "viewing.h"

// Half-size of the orthographic volume along the shorter window side and along z.
extern const float sceneHalfExtent;

// The built-in view, world coordinates for vrp, vpn, vup and (u, v, n) for the rest:
// looking at the house from its front right, down the diagonal vpn (1, 0, 1).
constexpr ViewSpec HOUSE_VIEW{
    {16.0f, 0.0f, 54.0f},            // vrp
    {1.0f, 0.0f, 1.0f},              // vpn
    {0.0f, 1.0f, 0.0f},              // vup
    {0.0f, 25.0f, 28.2f},            // prp
    {-20.0f, 20.0f, -5.0f, 35.0f},   // window: umin, umax, vmin, vmax
    -1.0f,                           // front
    -30.0f,                          // back
};

// Normalizes HOUSE_VIEW with the given kind: out gets the total column-major and the
// six reports go to stdout.
void computeHouseView(GlMatrix& out, ProjectionKind kind);

// The viewport and the glOrtho arguments for a window of width x height pixels.
struct ProjectionBounds {
    int viewportWidth;
    int viewportHeight;
    double left, right, bottom, top, nearZ, farZ;
};

// Aspect-correct bounds: halfExtent along the shorter side and along z, stretched along
// the longer side. A zero width or height counts as 1 pixel, so nothing divides by zero.
ProjectionBounds projectionBounds(int width, int height, float halfExtent);

// Bounds that keep a view window's aspect: the canonical square x, y in [-halfExtent,
// halfExtent] stands for a view window aspect times as wide as tall, so it is drawn as the
// largest rectangle of that aspect that fits the window, centred; the rest of the window
// shows what lies beyond. aspect 1 gives projectionBounds' bounds.
ProjectionBounds viewWindowBounds(int width, int height, float halfExtent, double aspect);

// The aspect of the view window, |umax - umin| / |vmax - vmin|, kept within [1/8, 8] so
// that a window stays usable; 1 when it has no finite, non-zero size.
double viewWindowAspect(const ViewWindow& window);

// A screen window's first size for that aspect: longSide pixels along its longer side.
struct WindowShape {
    int width;
    int height;
};
WindowShape initialWindowShape(double aspect, int longSide);
