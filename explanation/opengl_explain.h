// The view in OpenGL's terms, written out for the student: the calls of gluLookAt and
// glFrustum or glOrtho (and glm's) that give the textbook's picture, their matrices, P·V,
// the fixed map from the canonical volume into clip space, and the corners on both sides.
#pragma once

#include "opengl_terms.h"

#include <string>

// The shortest decimal that reads back as value's float (28.2, not 28.2000008), as a
// literal for C and JavaScript.
std::string floatLiteral(float value);

// The calls in C, one a line: gluLookAt; glFrustum, or glOrtho with glMultMatrixf of the
// shear (column-major, as GL takes it) when DOP is oblique; each after glMatrixMode.
std::string openGlCallsC(const OpenGlView& gl);

// The same calls for JavaScript in glMatrix's style: mat4.lookAt, mat4.frustum or
// mat4.ortho, the shear by mat4.multiply, and P·V as mat4.multiply(pv, proj, view).
std::string openGlCallsJs(const OpenGlView& gl);

// The whole text: the method's line (the documented method's bridge is the textbook's),
// the camera and the calls, the projection's arguments, what gluPerspective could do, the
// matrices V, H, P and P·V as reports, F, the bridge P·V = scale·F·N and the eight corners,
// the textbook's canonical point beside OpenGL's NDC. kind as the reports take it.
std::string explainOpenGl(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method);
