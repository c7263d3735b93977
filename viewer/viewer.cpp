#include "viewer.h"

#include <GL/glut.h>

#include <cstdio>

namespace {

// The pentagonal end face of the house in (x, y): a 16 x 10 box with a ridge at (8, 16).
const float HOUSE_FACE[5][2] = {{0, 0}, {16, 0}, {16, 10}, {8, 16}, {0, 10}};
const float NEAR_FACE_Z = 30.0f;
const float FAR_FACE_Z = 54.0f;

void drawFace(float z)
{
    glBegin(GL_LINE_LOOP);
    for (const auto& corner : HOUSE_FACE) {
        glVertex3f(corner[0], corner[1], z);
    }
    glEnd();
}

}  // namespace

void initScene()
{
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void reshapeWindow(int width, int height)
{
    applyProjection(projectionBounds(width, height, sceneHalfExtent));
}

void applyProjection(const ProjectionBounds& b)
{
    glViewport(0, 0, b.viewportWidth, b.viewportHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(b.left, b.right, b.bottom, b.top, b.nearZ, b.farZ);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void drawHouse()
{
    glColor3f(1.0f, 0.0f, 0.0f);
    drawFace(NEAR_FACE_Z);
    glColor3f(0.0f, 0.0f, 1.0f);
    drawFace(FAR_FACE_Z);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    for (const auto& corner : HOUSE_FACE) {
        glVertex3f(corner[0], corner[1], NEAR_FACE_Z);
        glVertex3f(corner[0], corner[1], FAR_FACE_Z);
    }
    glEnd();
}

void beginFrame()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 0.0f, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void displayFrame()
{
    beginFrame();
    GlMatrix total;
    computeHouseView(total, PROJ_PERSPECTIVE_TO_PARALLEL);
    finishFrame(total);
}

void finishFrame(const GlMatrix& total)
{
    // The only place a matrix reaches GL: the total, already column-major.
    glLoadMatrixf(total.e);
    drawHouse();
    glFlush();
    // A redraw's reports are complete once the picture is: push them out now, also
    // when stdout is a pipe or a file and would otherwise hold them in its buffer.
    std::fflush(stdout);
}
