// The --show window: house-viewer's window, drawing, projection and reports, for the
// user's view. Loaded only when asked for, so the text path never loads GL.
#include "module_interface.h"

#include "viewer.h"

#include "i18n.h"
#include "quote.h"

#include <GL/glut.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

// GLUT's callbacks take no arguments: the view is set once, before the loop starts.
const ViewNormalization* shownView = nullptr;
double shownAspect = 1;

// The longer side of the window at first, as house-viewer's square window.
constexpr int FIRST_LONG_SIDE = 300;

void reshapeShownView(int width, int height)
{
    applyProjection(viewWindowBounds(width, height, sceneHalfExtent, shownAspect));
}

void displayShownView()
{
    beginFrame();
    GlMatrix total;
    toGlMatrix(shownView->total, total);
    printViewNormalization(*shownView);
    finishFrame(total);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void viewStepsShowWindow(const ShowRequest* request)
{
    shownView = request->normalization;
    shownAspect = request->aspect;
    // The user's own arguments are view-steps'; GLUT gets none of them.
    int argc = 1;
    char name[] = "view-steps";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    const WindowShape shape = initialWindowShape(shownAspect, FIRST_LONG_SIDE);
    glutInitWindowSize(shape.width, shape.height);
    glutCreateWindow(request->title);
    glutReshapeFunc(reshapeShownView);
    glutDisplayFunc(displayShownView);
    initScene();
    glutMainLoop();
}

extern "C" __attribute__((visibility("default"))) int viewStepsCheckDisplay(char* error, size_t size)
{
    Display* display = XOpenDisplay(nullptr);
    if (display != nullptr) {
        XCloseDisplay(display);
        return 0;
    }
    const char* name = std::getenv("DISPLAY");
    const std::string why = name == nullptr || *name == '\0'
                                ? std::string(_("cannot open display (DISPLAY is not set)"))
                                : formatText(_("cannot open display %s"), quotedText(name).c_str());
    std::snprintf(error, size, "%s", why.c_str());
    return 1;
}
