// The --show window: house-viewer's window, drawing, projection and reports, for the
// user's view. Loaded only when asked for, so the text path never loads GL.
#include "modules.h"

#include "viewer.h"

#include <GL/glut.h>

#include <cstdio>

namespace {

// GLUT's callbacks take no arguments: the view is set once, before the loop starts.
const ViewNormalization* shownView = nullptr;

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
    // The user's own arguments are view-steps'; GLUT gets none of them.
    int argc = 1;
    char name[] = "view-steps";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutCreateWindow(request->title);
    glutReshapeFunc(reshapeWindow);
    glutDisplayFunc(displayShownView);
    initScene();
    glutMainLoop();
}
