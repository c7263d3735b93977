// The yardstick for the viewer's per-redraw CPU: the same window and the same house,
// drawn through a matrix computed once at start-up, with no reports. Each redraw writes
// a single '.' so that a measurement can count redraws.
#include "viewer.h"

#include <GL/glut.h>

#include <cstdio>

namespace {

GlMatrix constantTotal;

void displayConstant()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 0.0f, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLoadMatrixf(constantTotal.e);
    drawHouse();
    glFlush();
    std::fputc('.', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    ViewNormalization n;
    buildViewNormalization(HOUSE_VIEW, PROJ_PERSPECTIVE_TO_PARALLEL, n);
    toGlMatrix(n.total, constantTotal);

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutCreateWindow("Vistas de la CASA");
    glutReshapeFunc(reshapeWindow);
    glutDisplayFunc(displayConstant);
    initScene();
    glutMainLoop();
    return 0;
}
