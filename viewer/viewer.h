// The house viewer: one GLUT window that shows the house through the normalizing
// transformation of the built-in view.
#pragma once

#include "scene.h"

// GL state that stays for the whole run: a white clear colour.
void initScene();

// Reshape callback: viewport over the whole window and the aspect-correct orthographic
// projection; leaves the modelview matrix selected and reset.
void reshapeWindow(int width, int height);

// The viewport and orthographic projection of b, as reshapeWindow sets them.
void applyProjection(const ProjectionBounds& b);

// Display callback: prints the six reports of the built-in view, draws the house through
// the total and flushes both the picture and stdout.
void displayFrame();

// The two halves of every redraw, for any view. beginFrame clears to white and leaves the
// modelview matrix selected and reset; finishFrame loads the column-major total as the
// modelview matrix, draws the house through it and flushes the picture and stdout.
void beginFrame();
void finishFrame(const GlMatrix& total);

// Draws the house, in world coordinates: the end face at z = 30 red, the one at z = 54
// blue, and the five red edges between them.
void drawHouse();
