// house-viewer: shows the wireframe house through the normalizing transformation of the
// built-in view and prints the step matrices of every redraw.
#include "viewer.h"

#include <GL/glut.h>

int main(int argc, char** argv)
{
    // The command line goes whole to GLUT (-display, -geometry, ...).
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutCreateWindow("Vistas de la CASA");
    glutReshapeFunc(reshapeWindow);
    glutDisplayFunc(displayFrame);
    initScene();
    glutMainLoop();
    return 0;
}
