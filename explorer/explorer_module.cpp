// The explorer window of view-steps --explore: two panes through one orbit camera (the
// world on the left, the chosen stage on the right) and the text band below them, driven
// by the explorer's keys. Loaded only when asked for, so the text path never loads GL.
//
// The window is drawn in pixels, x to the right and y down from the top-left corner.
#include "diagnose.h"
#include "explain.h"
#include "explorer_band.h"
#include "explorer_panes.h"
#include "explorer_state.h"
#include "i18n.h"
#include "module_loader.h"
#include "output_file.h"
#include "viewfile.h"

#define GL_GLEXT_PROTOTYPES  // the framebuffer calls, which libGL exports
#include <GL/freeglut.h>
#include <GL/glext.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The band's font is 9 by 15 pixels a character; a line every 16 pixels.
constexpr int CHAR_WIDTH = 9;
constexpr int LINE_HEIGHT = 16;
constexpr int BAND_MARGIN = 8;

// Everything the callbacks share; GLUT's callbacks take no arguments.
struct Explorer {
    std::string name;
    std::string stem;  // the files' names: the view file's or "built-in", in every language
    std::string title;  // the window's title as last set
    ExplorerState state;
    ViewNormalization normalization{};
    std::vector<std::string> warnings;
    std::string verdict;
    ViewDrawing drawing;
    // The same for the other method, which m shows next: the band keeps room for either.
    std::vector<std::string> otherWarnings;
    std::string otherVerdict;
    int width = 1200;
    int height = 800;
    // The most lines the band has needed at this window size: its height, kept until the
    // window changes size, so that the panes do not jump as keys change the band's text.
    size_t bandLines = 0;
    bool dragging = false;
    int dragX = 0;
    int dragY = 0;
    // VIEW_STEPS_FRAME_MARKS set: "frame" on stderr after every frame, so that a benchmark
    // can count the frames it forces.
    bool frameMarks = false;
};
Explorer* explorer = nullptr;

// Seconds since the toolkit started: the morph's clock.
double secondsNow()
{
    return glutGet(GLUT_ELAPSED_TIME) / 1000.0;
}

// Everything worked out from the state's view, kind and method.
void rebuild(Explorer& e)
{
    const ExplorerState& s = e.state;
    buildNormalization(s.view, s.kind, s.method, e.normalization);
    e.warnings = viewWarnings(s.view, s.kind, s.method, e.normalization);
    e.verdict = explainVerdict(s.view, s.kind, s.method, e.normalization);
    e.drawing = drawView(s.view, s.kind, e.normalization);
    const NormalizationMethod other = s.method == NormalizationMethod::Documented
                                          ? NormalizationMethod::Textbook
                                          : NormalizationMethod::Documented;
    ViewNormalization otherNormalization{};
    buildNormalization(s.view, s.kind, other, otherNormalization);
    e.otherWarnings = viewWarnings(s.view, s.kind, other, otherNormalization);
    e.otherVerdict = explainVerdict(s.view, s.kind, other, otherNormalization);
}

// The window's title: "view-steps explorer: NAME", NAME edited once a number differs.
std::string windowTitle(const Explorer& e)
{
    return formatText(_("view-steps explorer: %s"), editedName(e.state, e.name).c_str());
}

// The file name the explorer writes beside the working folder: NAME without a ".view"
// ending, then "-explored" and the extension.
std::string exploredPath(const std::string& name, const char* extension)
{
    std::string stem = name;
    const std::string ending = ".view";
    if (stem.size() > ending.size() && stem.compare(stem.size() - ending.size(), ending.size(), ending) == 0) {
        stem.erase(stem.size() - ending.size());
    }
    return stem + "-explored" + extension;
}

// Says in the band and on stderr what became of a file.
void reportFile(Explorer& e, const std::string& path, const std::string& error)
{
    if (error.empty()) {
        e.state.notice = formatText(_("wrote %s"), path.c_str());
        std::fprintf(stderr, "%s\n", e.state.notice.c_str());
    } else {
        e.state.notice = formatText(_("cannot write %s: %s"), path.c_str(), error.c_str());
        e.state.noticeIsError = true;
        std::fprintf(stderr, "%s\n", e.state.notice.c_str());
    }
}

// w: the view, kind and method as NAME-explored.view in the working folder.
void writeView(Explorer& e)
{
    const std::string path = exploredPath(e.stem, ".view");
    const std::string text = viewFileText(writtenView(e.state.view), e.state.kind, e.state.method,
                                          formatText(_("view-steps explorer: %s, as explored"), e.name.c_str()));
    reportFile(e, path, writeWholeFile(path, text));
}

// p: the sheet of stages as NAME-explored.png in the working folder, by the sheet module.
void writeSheet(Explorer& e)
{
    const std::string path = exploredPath(e.stem, ".png");
    std::string error;
    auto draw = reinterpret_cast<SheetEntry>(loadModuleEntry(SHEET_MODULE, SHEET_ENTRY, error));
    if (draw == nullptr) {
        reportFile(e, path, formatText(_("cannot load the sheet drawing: %s"), error.c_str()));
        return;
    }
    const ExplorerState& s = e.state;
    const std::string heading = formatText(_("view-steps explorer: %s, kind %d, %s method"),
                                           editedName(s, e.name).c_str(), s.kind, methodName(s.method));
    SheetRequest request{&s.view, s.kind, &e.normalization, heading.c_str(), path.c_str(), 1500,
                         nullptr, {}};
    reportFile(e, path, draw(&request) == 0 ? "" : request.error);
}

// The reports of the current view on stdout, exactly as view-steps prints them.
void printReports(const Explorer& e)
{
    printViewNormalization(e.normalization);
    std::fflush(stdout);
}

// One key through the state machine: the change line on stderr, the reports on stdout
// when the view, kind or method changed, the file written or the process ended if asked.
void press(KeyPress key)
{
    Explorer& e = *explorer;
    KeyOutcome out = pressKey(e.state, key, secondsNow());
    e.state = out.state;
    if (!out.change.empty()) std::fprintf(stderr, "%s\n", out.change.c_str());
    // The title says once the view is no longer the one given.
    const std::string title = windowTitle(e);
    if (title != e.title) {
        e.title = title;
        glutSetWindowTitle(title.c_str());
    }
    if (out.viewChanged) {
        rebuild(e);
        printReports(e);
    }
    switch (out.action) {
    case ExplorerAction::WriteView: writeView(e); break;
    case ExplorerAction::WriteSheet: writeSheet(e); break;
    case ExplorerAction::Quit: std::fflush(stdout); std::exit(0);
    case ExplorerAction::None: break;
    }
    glutPostRedisplay();
}

// GLUT's keyboard callback: a character (Tab, Enter, Backspace and Esc among them) as a key.
void keyboard(unsigned char c, int, int)
{
    const bool shift = (glutGetModifiers() & GLUT_ACTIVE_SHIFT) != 0;
    switch (c) {
    case '\t': press({shift ? Key::ShiftTab : Key::Tab, 0, shift}); return;
    case '\r':
    case '\n': press({Key::Enter, 0, shift}); return;
    case 8:
    case 127: press({Key::Backspace, 0, shift}); return;
    case 27: press({Key::Escape, 0, shift}); return;
    default: press({Key::Character, static_cast<char>(c), shift}); return;
    }
}

// GLUT's callback for the arrow keys, and Page Down and Page Up as Tab and Shift+Tab (] and
// [ need AltGr on a Spanish keyboard); the others do nothing here.
void special(int key, int, int)
{
    const bool shift = (glutGetModifiers() & GLUT_ACTIVE_SHIFT) != 0;
    switch (key) {
    case GLUT_KEY_PAGE_DOWN: press({Key::Tab, 0, false}); return;
    case GLUT_KEY_PAGE_UP: press({Key::ShiftTab, 0, true}); return;
    case GLUT_KEY_UP: press({Key::Up, 0, shift}); return;
    case GLUT_KEY_DOWN: press({Key::Down, 0, shift}); return;
    case GLUT_KEY_LEFT: press({Key::Left, 0, shift}); return;
    case GLUT_KEY_RIGHT: press({Key::Right, 0, shift}); return;
    default: return;
    }
}

// The band's height in pixels for that many lines.
int bandHeight(size_t lines)
{
    return static_cast<int>(lines) * LINE_HEIGHT + 2 * BAND_MARGIN;
}

// GLUT's mouse callback: the left button starts and ends a drag, the wheel zooms.
void mouse(int button, int state, int x, int y)
{
    Explorer& e = *explorer;
    if (button == GLUT_LEFT_BUTTON) {
        e.dragging = state == GLUT_DOWN;
        e.dragX = x;
        e.dragY = y;
    } else if ((button == 3 || button == 4) && state == GLUT_DOWN) {  // the wheel's notches
        e.state.camera = orbitZoom(e.state.camera, button == 3 ? 1 : -1);
        glutPostRedisplay();
    }
}

// GLUT's motion callback: a drag orbits the camera by the pointer's move since the last.
void motion(int x, int y)
{
    Explorer& e = *explorer;
    if (!e.dragging) return;
    e.state.camera = orbitDrag(e.state.camera, x - e.dragX, y - e.dragY);
    e.dragX = x;
    e.dragY = y;
    glutPostRedisplay();
}

// GLUT's reshape callback: the whole window in pixels, y down from the top-left corner.
void reshape(int width, int height)
{
    if (width != explorer->width || height != explorer->height) explorer->bandLines = 0;
    explorer->width = width;
    explorer->height = height;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The GL colour of a band span: black, the selected number's blue, a warning's red.
void setInk(BandInk ink)
{
    switch (ink) {
    case BandInk::Text: glColor3f(0.0f, 0.0f, 0.0f); return;
    case BandInk::Selected: glColor3f(0.0f, 0.3f, 0.9f); return;
    case BandInk::Warning: glColor3f(1.0f, 0.0f, 0.0f); return;
    }
}

// The band as text on its light grey, from y = top to the window's foot.
void drawBandText(const std::vector<BandLine>& band, int top)
{
    // A clear within a scissor box is a fill of memory; a rectangle, a shading of each pixel.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, explorer->width, explorer->height - top);
    glClearColor(0.94f, 0.94f, 0.94f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_SCISSOR_TEST);
    int y = top + BAND_MARGIN + LINE_HEIGHT - 4;
    for (const BandLine& line : band) {
        int x = BAND_MARGIN;
        for (const BandSpan& span : line) {
            setInk(span.ink);
            drawBitmapText(TextFont::Band, x, y, span.text);
            x += CHAR_WIDTH * static_cast<int>(bitmapText(span.text).size());
        }
        y += LINE_HEIGHT;
    }
}

// The band as last drawn, kept in a texture behind a framebuffer: text costs the software
// renderer a draw per few glyphs, while a blit of the same pixel format is a copy of
// memory; so the band is drawn as text only when it changes.
struct BandCache {
    std::vector<BandLine> band;
    int width = 0;
    int height = 0;
    // The texture's size: the window's, so that it is made anew only when the window
    // changes size, never when the band grows or shrinks by a line.
    int storageWidth = 0;
    int storageHeight = 0;
    GLuint texture = 0;
    GLuint framebuffer = 0;
};

// The band from y = top to the window's foot: drawn as text when it changed, else copied.
void drawBand(const std::vector<BandLine>& band, int top)
{
    static BandCache cache;
    const int width = explorer->width, height = explorer->height - top;
    if (height <= 0) return;
    if (cache.texture == 0) {
        glGenTextures(1, &cache.texture);
        glGenFramebuffers(1, &cache.framebuffer);
    }
    if (band != cache.band || width != cache.width || height != cache.height) {
        drawBandText(band, top);
        glBindTexture(GL_TEXTURE_2D, cache.texture);
        if (cache.storageWidth != explorer->width || cache.storageHeight != explorer->height) {
            cache.storageWidth = explorer->width;
            cache.storageHeight = explorer->height;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, cache.storageWidth, cache.storageHeight, 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, cache.framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   cache.texture, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        // The band lies at the window's foot: GL's rows 0 to height - 1.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
        cache.band = band;
        cache.width = width;
        cache.height = height;
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, cache.framebuffer);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

// GLUT's display callback: the panes above, the band below, swapped in; while the morph
// plays, the next frame asked for at once.
void display()
{
    Explorer& e = *explorer;
    const double now = secondsNow();
    const ShownStage shown = shownStage(e.drawing, e.state.stage);
    const int columns = std::max(20, (e.width - 2 * BAND_MARGIN) / CHAR_WIDTH);
    const std::vector<BandLine> band = explorerBand(e.state, shown, e.verdict, e.warnings, columns);
    ExplorerState other = e.state;
    other.method = other.method == NormalizationMethod::Documented ? NormalizationMethod::Textbook
                                                                   : NormalizationMethod::Documented;
    const size_t otherLines =
        explorerBand(other, shown, e.otherVerdict, e.otherWarnings, columns).size();
    // The world (stage 0) has no matrix: room for its four rows all the same.
    const size_t matrixRows = e.state.stage == 0 ? 4 : 0;
    e.bandLines = std::max({e.bandLines, band.size() + matrixRows, otherLines + matrixRows});
    const int top = std::max(0, e.height - bandHeight(e.bandLines));
    prepareFonts(e.height);
    glClear(GL_COLOR_BUFFER_BIT);
    const double morph = morphProgress(e.state, now);
    drawPanes(e.drawing, e.state, morph, e.width, top, e.height);
    drawBand(band, top);
    glutSwapBuffers();
    if (e.frameMarks) std::fputs("frame\n", stderr);
    if (e.state.morphing && morph < 1.0) {
        glutPostRedisplay();
    } else {
        e.state.morphing = false;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void viewStepsExplore(const ExploreRequest* request)
{
    static Explorer e;
    explorer = &e;
    e.name = request->name;
    e.stem = request->stem;
    e.frameMarks = std::getenv("VIEW_STEPS_FRAME_MARKS") != nullptr;
    e.state = startExplorer(*request->view, request->kind, request->method, request->unedited);
    rebuild(e);
    // The user's own arguments are view-steps'; GLUT gets none of them.
    int argc = 1;
    char program[] = "view-steps";
    char* argv[] = {program, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(e.width, e.height);
    e.title = windowTitle(e);
    glutCreateWindow(e.title.c_str());
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
    glutReshapeFunc(reshape);
    glutDisplayFunc(display);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(special);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    printReports(e);
    glutMainLoop();
}
