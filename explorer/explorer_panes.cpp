#include "explorer_panes.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
    float r, g, b;
    bool dashed;
};

Colour colourOf(SheetInk ink)
{
    switch (ink) {
    case SheetInk::HouseNear: return {1, 0, 0, false};
    case SheetInk::HouseFar: return {0, 0, 1, false};
    case SheetInk::VolumeFront: return {0.30f, 0.30f, 0.30f, false};
    case SheetInk::VolumeBack: return {0.70f, 0.70f, 0.70f, false};
    case SheetInk::VolumeSide: return {0.55f, 0.55f, 0.55f, false};
    case SheetInk::Window: return {0, 0.6f, 0, false};
    case SheetInk::Canonical: return {0.55f, 0, 0.55f, true};
    }
    return {0, 0, 0, false};
}

struct Flat {
    double x, y;
};

// The orbit camera's parallel projection of p: turned by yaw about y, then by pitch about
// the camera's x axis; y down.
Flat orbit(const OrbitAngles& camera, Point3 p)
{
    const double d = std::acos(-1.0) / 180;
    const double cy = std::cos(camera.yaw * d), sy = std::sin(camera.yaw * d);
    const double cp = std::cos(camera.pitch * d), sp = std::sin(camera.pitch * d);
    const double x = cy * p.x - sy * p.z;
    const double z = sy * p.x + cy * p.z;
    const double y = cp * p.y - sp * z;
    return {camera.zoom * x, -camera.zoom * y};
}

bool finite(Point3 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

void drawPane(const SheetStage& stage, const OrbitAngles& camera, int left, int width, int height,
              int windowHeight)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(left, windowHeight - height, width, height);  // GL's scissor counts from the bottom
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const SheetSegment& s : stage.segments) {
        for (Point3 p : {s.a, s.b}) {
            if (!finite(p)) continue;
            const Flat f = orbit(OrbitAngles{camera.yaw, camera.pitch, 1}, p);
            minX = std::min(minX, f.x); maxX = std::max(maxX, f.x);
            minY = std::min(minY, f.y); maxY = std::max(maxY, f.y);
        }
    }
    if (minX > maxX) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const double span = std::max({maxX - minX, maxY - minY, 1e-12});
    const double scale = 0.85 * std::min(width, height) / span * camera.zoom;
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    glLineWidth(2);
    for (const SheetSegment& s : stage.segments) {
        if (!finite(s.a) || !finite(s.b)) continue;
        const Colour c = colourOf(s.ink);
        glColor3f(c.r, c.g, c.b);
        if (c.dashed) {
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(3, 0x5555);
        }
        glBegin(GL_LINES);
        for (Point3 p : {s.a, s.b}) {
            const Flat f = orbit(OrbitAngles{camera.yaw, camera.pitch, 1}, p);
            glVertex2d(left + width / 2.0 + scale * (f.x - cx), height / 2.0 + scale * (f.y - cy));
        }
        glEnd();
        glDisable(GL_LINE_STIPPLE);
    }
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace

ExplorerPanes explorerPanes(const ViewSpec& view, ProjectionKind kind,
                            const ViewNormalization& normalization)
{
    return ExplorerPanes{sheetStages(view, kind, normalization)};
}

ShownStage shownStage(const ExplorerPanes& panes, int stage)
{
    const SheetStage& s = panes.stages[static_cast<size_t>(stage)];
    return ShownStage{s.title, s.product, s.matrix, static_cast<int>(panes.stages.size()) - 1};
}

void drawPanes(const ExplorerPanes& panes, const ExplorerState& state, double, int width,
               int height, int windowHeight)
{
    const int half = width / 2;
    drawPane(panes.stages[0], state.camera, 0, half, height, windowHeight);
    drawPane(panes.stages[static_cast<size_t>(state.stage)], state.camera, half, width - half,
             height, windowHeight);
    glColor3f(0.8f, 0.8f, 0.8f);
    glBegin(GL_LINES);
    glVertex2i(half, 0);
    glVertex2i(half, height);
    glEnd();
}
