#include "explorer_panes.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The share of a pane the picture fills, and the room kept for the caption.
constexpr double PANE_FILL = 0.9;
constexpr int CAPTION_HEIGHT = 20;

// GL's 16-bit stipple for a dash and gap in pixels: the dash's share of the 16 bits on.
GLushort stipplePattern(double dash, double gap)
{
    const int on = std::clamp(static_cast<int>(std::lround(16 * dash / (dash + gap))), 1, 15);
    return static_cast<GLushort>((1u << on) - 1);
}

void setColour(Ink ink)
{
    const InkStyle style = inkStyle(ink);
    glColor3d(style.r, style.g, style.b);
}

// The lines in their painting order, as few draws as the styles allow: a run of lines of
// one width and dash is one draw, its colours set line by line within it.
void drawLines(const PanelDrawing& panel, const PanelFit& fit)
{
    bool drawing = false;
    double width = 0, dash = 0, gap = 0;
    for (const PanelLine& line : panel.lines) {
        const InkStyle style = inkStyle(line.ink);
        const double lineDash = line.dashed ? style.dash : 0, lineGap = line.dashed ? style.gap : 0;
        if (!drawing || style.width != width || lineDash != dash || lineGap != gap) {
            if (drawing) glEnd();
            width = style.width;
            dash = lineDash;
            gap = lineGap;
            glLineWidth(static_cast<GLfloat>(width));
            if (dash > 0) {
                glEnable(GL_LINE_STIPPLE);
                glLineStipple(1, stipplePattern(dash, gap));
            } else {
                glDisable(GL_LINE_STIPPLE);
            }
            glBegin(GL_LINES);
            drawing = true;
        }
        glColor3d(style.r, style.g, style.b);
        const PanelPoint a = fit.place(line.a), b = fit.place(line.b);
        glVertex2d(a.x, a.y);
        glVertex2d(b.x, b.y);
    }
    if (drawing) glEnd();
    glDisable(GL_LINE_STIPPLE);
}

void drawDots(const PanelDrawing& panel, const PanelFit& fit)
{
    for (const PanelDot& dot : panel.dots) {
        setColour(dot.ink);
        glPointSize(static_cast<GLfloat>(std::max(1.0, 2 * dot.radius)));
        const PanelPoint p = fit.place(dot.at);
        glBegin(GL_POINTS);
        glVertex2d(p.x, p.y);
        glEnd();
    }
}

void drawText(double x, double y, void* font, const std::string& text)
{
    glRasterPos2d(x, y);
    const std::string shown = bitmapText(text);
    glutBitmapString(font, reinterpret_cast<const unsigned char*>(shown.c_str()));
}

void drawLabels(const PanelDrawing& panel, const PanelFit& fit)
{
    for (const PanelLabel& label : panel.labels) {
        setColour(label.ink);
        const PanelPoint p = fit.place(label.at);
        drawText(p.x + label.dx, p.y + label.dy, GLUT_BITMAP_HELVETICA_12, label.text);
    }
}

// One pane: the stage through the camera, fitted to the box below its caption.
void drawPane(const StageDrawing& stage, const OrbitAngles& camera, const std::string& caption,
              int left, int width, int height, int windowHeight)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(left, windowHeight - height, width, height);  // GL counts from the bottom
    const int top = CAPTION_HEIGHT, boxHeight = std::max(1, height - CAPTION_HEIGHT);
    PanelRequest request;
    request.projection = Projection::Orbit;
    request.yaw = camera.yaw;
    request.pitch = camera.pitch;
    // After the division by w the DOP and the axes at vrp run out towards infinity.
    request.viewAxes = !stage.dividesByW;
    // The fit is taken at zoom 1, so that the wheel magnifies about the picture's middle.
    const double scale = fitScale(panelBounds(stage, request), width, boxHeight, PANE_FILL);
    request.zoom = camera.zoom;
    request.axisLength = 0.2 * boxHeight / scale;
    const PanelDrawing panel = panelDrawing(stage, request);
    const PanelFit fit = fitPanel(panel.bounds, left, top, width, boxHeight, scale);
    drawLines(panel, fit);
    drawDots(panel, fit);
    drawLabels(panel, fit);
    glColor3d(0, 0, 0);
    drawText(left + 8, 15, GLUT_BITMAP_HELVETICA_12, caption);
    if (!panel.notice.empty()) {
        glColor3d(0.85, 0, 0);
        drawText(left + 8, top + boxHeight / 2.0, GLUT_BITMAP_HELVETICA_12, panel.notice);
    }
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace

std::string bitmapText(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<char>((c & 0x03) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else if (c >= 0xC0) {
            out += '?';
        }
    }
    return out;
}


ShownStage shownStage(const ViewDrawing& drawing, int stage)
{
    const StageDrawing& s = drawing.stages[static_cast<size_t>(stage)];
    return ShownStage{s.title, s.product, s.matrix, static_cast<int>(drawing.stages.size()) - 1};
}

void drawPanes(const ViewDrawing& drawing, const ExplorerState& state, double morph, int width,
               int height, int windowHeight)
{
    const int half = width / 2;
    drawPane(drawing.stages[0], state.camera, "the world", 0, half, height, windowHeight);
    const int stage = state.stage;
    const StageDrawing& shown = drawing.stages[static_cast<size_t>(stage)];
    std::string caption = "stage " + std::to_string(stage) + ": " + shown.title;
    if (!shown.product.empty()) caption += "  (" + shown.product + ")";
    if (morph < 1.0 && stage > 0) {
        drawPane(morphStages(drawing, stage, morph), state.camera, caption, half, width - half,
                 height, windowHeight);
    } else {
        drawPane(shown, state.camera, caption, half, width - half, height, windowHeight);
    }
    glColor3d(0.8, 0.8, 0.8);
    glLineWidth(1);
    glBegin(GL_LINES);
    glVertex2i(half, 0);
    glVertex2i(half, height);
    glEnd();
}
