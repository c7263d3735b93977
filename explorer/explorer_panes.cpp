#include "explorer_panes.h"

#include <GL/freeglut.h>

#include "i18n.h"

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

// The ink's colour as GL's current colour.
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

// The panel's dots as square points of the dot's diameter, placed by fit.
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

// A bitmap font's glyphs kept in one texture: a glBitmap string is a draw of its own for
// the software renderer, while a string from the texture is one draw of small quads.
constexpr int ATLAS_FIRST = 32, ATLAS_COLUMNS = 16, ATLAS_ROWS = 14;  // Latin-1 32 to 255
constexpr int ATLAS_CELL = 16, ATLAS_DESCENT = 4;  // square cells, baseline 4 pixels up
constexpr int ATLAS_WIDTH = ATLAS_COLUMNS * ATLAS_CELL, ATLAS_HEIGHT = ATLAS_ROWS * ATLAS_CELL;

struct GlyphAtlas {
    void* font;
    GLuint texture;
};
GlyphAtlas atlases[2] = {{GLUT_BITMAP_HELVETICA_12, 0}, {GLUT_BITMAP_9_BY_15, 0}};

// The glyph texture of a font.
GlyphAtlas& atlasOf(TextFont font)
{
    return atlases[font == TextFont::Label ? 0 : 1];
}

// Each glyph white on black in its cell at the window's foot, then copied to a texture.
void makeAtlas(GlyphAtlas& atlas, int windowHeight)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, ATLAS_WIDTH, ATLAS_HEIGHT);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_SCISSOR_TEST);
    glColor3d(1, 1, 1);
    for (int c = ATLAS_FIRST; c < ATLAS_FIRST + ATLAS_COLUMNS * ATLAS_ROWS; ++c) {
        const int cell = c - ATLAS_FIRST, column = cell % ATLAS_COLUMNS, row = cell / ATLAS_COLUMNS;
        glRasterPos2i(column * ATLAS_CELL, windowHeight - (row * ATLAS_CELL + ATLAS_DESCENT));
        glutBitmapCharacter(atlas.font, c);
    }
    glGenTextures(1, &atlas.texture);
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_INTENSITY8, 0, 0, ATLAS_WIDTH, ATLAS_HEIGHT, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// A label's or caption's text from its baseline's left end, in pane pixels.
void drawText(double x, double y, const std::string& text)
{
    drawBitmapText(TextFont::Label, x, y, text);
}

// The panel's labels, each set off from its anchor placed by fit.
void drawLabels(const PanelDrawing& panel, const PanelFit& fit)
{
    for (const PanelLabel& label : panel.labels) {
        setColour(label.ink);
        const PanelPoint p = fit.place(label.at);
        drawText(p.x + label.dx, p.y + label.dy, label.text);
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
    PanelDrawing panel = panelDrawing(stage, request);
    const PanelFit fit = fitPanel(panel.bounds, left, top, width, boxHeight, scale);
    // Helvetica 12 as drawn: its capitals 9 pixels high, offsets in pixels.
    separateLabels(panel.labels, fit, [](const PanelLabel& label) {
        return LabelBox{static_cast<double>(glutBitmapLength(
                            GLUT_BITMAP_HELVETICA_12,
                            reinterpret_cast<const unsigned char*>(bitmapText(label.text).c_str()))),
                        9, 1};
    });
    drawLines(panel, fit);
    drawDots(panel, fit);
    drawLabels(panel, fit);
    glColor3d(0, 0, 0);
    drawText(left + 8, 15, caption);
    if (!panel.notice.empty()) {
        glColor3d(0.85, 0, 0);
        drawText(left + 8, top + boxHeight / 2.0, panel.notice);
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


void prepareFonts(int windowHeight)
{
    if (windowHeight < ATLAS_HEIGHT) return;
    for (GlyphAtlas& atlas : atlases) {
        if (atlas.texture == 0) makeAtlas(atlas, windowHeight);
    }
}

void drawBitmapText(TextFont font, double x, double y, const std::string& utf8)
{
    const GlyphAtlas& atlas = atlasOf(font);
    const std::string shown = bitmapText(utf8);
    if (atlas.texture == 0) {  // not made yet: the window was too small
        glRasterPos2d(x, y);
        glutBitmapString(atlas.font, reinterpret_cast<const unsigned char*>(shown.c_str()));
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glBegin(GL_QUADS);
    const double foot = std::floor(y) + ATLAS_DESCENT, head = foot - ATLAS_CELL;
    double left = std::floor(x);
    for (const char ch : shown) {
        const int c = static_cast<unsigned char>(ch);
        if (c < ATLAS_FIRST) continue;
        // The cell's texture rows count up from the foot, as GL's do.
        const int cell = c - ATLAS_FIRST, column = cell % ATLAS_COLUMNS, row = cell / ATLAS_COLUMNS;
        const double s0 = static_cast<double>(column) / ATLAS_COLUMNS;
        const double s1 = static_cast<double>(column + 1) / ATLAS_COLUMNS;
        const double t0 = static_cast<double>(row) / ATLAS_ROWS;
        const double t1 = static_cast<double>(row + 1) / ATLAS_ROWS;
        glTexCoord2d(s0, t0);
        glVertex2d(left, foot);
        glTexCoord2d(s1, t0);
        glVertex2d(left + ATLAS_CELL, foot);
        glTexCoord2d(s1, t1);
        glVertex2d(left + ATLAS_CELL, head);
        glTexCoord2d(s0, t1);
        glVertex2d(left, head);
        left += glutBitmapWidth(atlas.font, c);
    }
    glEnd();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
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
    drawPane(drawing.stages[0], state.camera, _("the world"), 0, half, height, windowHeight);
    const int stage = state.stage;
    const StageDrawing& shown = drawing.stages[static_cast<size_t>(stage)];
    std::string caption = formatText(_("stage %d: %s"), stage, shown.title.c_str());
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
