// The textbook's normalization in OpenGL's terms: the arguments of gluLookAt (glm::lookAt)
// and of glFrustum or glOrtho that give the same picture, the matrices they make, and the
// fixed map that carries the textbook's canonical volume into OpenGL's clip space.
//
// OpenGL's eye frame is the view reference frame moved to the centre of projection: x = u,
// y = v, z = n - prp.z, the eye looking along -z; near and far are distances from the eye
// along -z. Every matrix is float, row-major, acting on column vectors (vecmat.h), and is
// built as OpenGL builds it: lookAt from its nine arguments, the frustum and the box from
// their six.
#pragma once

#include "stages.h"
#include "viewing.h"

#include <array>

// gluLookAt's arguments, in world coordinates.
struct LookAtArguments {
    Vector3 eye;     // the centre of projection, vrp + prp.x·u + prp.y·v + prp.z·n
    Vector3 center;  // eye - n: the eye looks along -n
    Vector3 up;      // vup as given
};

// glFrustum's or glOrtho's arguments: the sides on the near plane (frustum) or of the
// box (ortho), in eye coordinates, and near and far, the distances from the eye to the
// front and back planes, prp.z - front and prp.z - back.
struct ClipBox {
    float left;
    float right;
    float bottom;
    float top;
    float zNear;
    float zFar;
};

// gluPerspective's arguments, for a frustum symmetric about the eye's -z axis.
struct SymmetricFrustum {
    bool applies;        // left = -right and bottom = -top: the window centred before the eye
    float fovyDegrees;   // 2·atan(top / near), in degrees
    float aspect;        // (right - left) / (top - bottom)
};

// The view's camera, from view's frame (R's rows, float): eye, center and up.
LookAtArguments lookAtArguments(const ViewSpec& view);

// out = the matrix gluLookAt and glm::lookAt make from a: rows s, t, -f with f = the unit
// (center - eye), s = the unit f x up, t = s x f, times the translation by -eye.
void lookAtMatrix(const LookAtArguments& a, Matrix4& out);

// The frustum (perspective kinds) or box (kind 1) for view, in its eye frame: for a
// perspective kind the window scaled from the view plane (at distance prp.z) onto the near
// plane, left = (umin - prp.x)·near/prp.z and so on; for kind 1 the window about its
// centre, left = umin - CW.u and so on, once the oblique shear has put CW before the eye.
ClipBox clipBox(const ViewSpec& view, ProjectionKind kind);

// out = glFrustum(b)'s matrix: rows (2n/(r-l), 0, (r+l)/(r-l), 0), (0, 2n/(t-b), (t+b)/(t-b),
// 0), (0, 0, -(f+n)/(f-n), -2fn/(f-n)), (0, 0, -1, 0).
void frustumMatrix(const ClipBox& b, Matrix4& out);

// out = glOrtho(b)'s matrix: x by 2/(r-l) less (r+l)/(r-l), y alike, z by -2/(f-n) less
// (f+n)/(f-n).
void orthoMatrix(const ClipBox& b, Matrix4& out);

// out = H, the shear in the eye frame that the parallel kind's oblique direction of
// projection needs: x += shx·z, y += shy·z with shx = -DOP.u/DOP.n, shy = -DOP.v/DOP.n,
// DOP = CW - prp; it keeps the eye's plane z = 0 and turns DOP onto the -z axis. The
// identity when DOP is along n.
void obliqueShearMatrix(const ViewSpec& view, Matrix4& out);

// When gluPerspective(fovy, aspect, near, far) makes the same frustum as glFrustum(b).
SymmetricFrustum symmetricFrustum(const ClipBox& b);

// out = the fixed map from the textbook's canonical volume into OpenGL's clip space, F:
// kinds 1 and 3 D = rows (1,0,0,0), (0,1,0,0), (0,0,-2,-1), (0,0,0,1), which takes the
// canonical parallel volume (z from 0 at the front to -1 at the back) onto the NDC cube
// (z from -1 to 1); kind 2 D·M with the textbook's M of this view (its zmin), which takes
// the truncated pyramid x, y in [z, -z], z in [-1, zmin] there through the division by w.
void canonicalToClipMatrix(const ViewSpec& view, ProjectionKind kind, Matrix4& out);

// The view in OpenGL's terms, every matrix as OpenGL makes it from the arguments.
struct OpenGlView {
    bool perspective;         // glFrustum (kinds 2 and 3) or glOrtho (kind 1)
    LookAtArguments camera;
    Matrix4 view;             // V = lookAt(camera)
    ClipBox box;
    SymmetricFrustum symmetric;  // for the perspective kinds; never for kind 1
    Matrix4 shear;            // H for kind 1; the identity for the perspective kinds
    Matrix4 clip;             // glFrustum's or glOrtho's matrix
    Matrix4 projection;       // P = clip·H
    Matrix4 product;          // P·V: world to clip space
    Matrix4 bridge;           // F, canonicalToClipMatrix
    // P·V = scale·F·N, N the textbook's total: 1 for kind 1, far for the perspective kinds.
    float scale;
};
OpenGlView openGlView(const ViewSpec& view, ProjectionKind kind);

// One corner of the view volume on both sides of the bridge, in double.
struct BridgedCorner {
    Point3 canonical;  // where the textbook's total puts it (CanonicalFit::landed)
    Point4 clip;       // P·V times the corner, world coordinates
    Point3 ndc;        // clip divided by its w
    // F applied to the canonical point, divided by its w: where the bridge says the corner
    // lands in NDC; equal to ndc for a well-posed view.
    Point3 mapped;
};

// The eight corners of viewVolumeWorldCorners(view, kind), in its order, through the
// textbook's total (textbook, built from view and kind) and through gl.product.
std::array<BridgedCorner, 8> bridgedCorners(const ViewSpec& view, ProjectionKind kind,
                                            const ViewNormalization& textbook,
                                            const OpenGlView& gl);
