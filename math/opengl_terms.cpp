/*
 * Turns a view into the camera, clip box and float matrices of OpenGL's own calls, and sets them
 * beside the textbook's route. openGlView runs the chain: camera, view matrix, box, then frustum
 * or shear with ortho, and last the products; the box comes before the projection and the scale
 * because both are read from it. bridgedCorners takes that finished result and sends the same
 * eight corners through product and through the bridge, so that ndc and mapped can be compared.
 */
#include "opengl_terms.h"

#include "step_formulas.h"

#include <cmath>

namespace {

const double PI = 3.14159265358979323846;

Vector3 row(const Matrix4& m, int r)
{
    return {m.e[4 * r], m.e[4 * r + 1], m.e[4 * r + 2]};
}

float dot(Vector3 a, Vector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

LookAtArguments lookAtArguments(const ViewSpec& view)
{
    Matrix4 r;
    viewRotationMatrix(view, r);
    const Vector3 u = row(r, 0), v = row(r, 1), n = row(r, 2);
    const Vector3& p = view.prp;
    const Vector3 eye{view.vrp.x + p.x * u.x + p.y * v.x + p.z * n.x,
                      view.vrp.y + p.x * u.y + p.y * v.y + p.z * n.y,
                      view.vrp.z + p.x * u.z + p.y * v.z + p.z * n.z};
    // The distance of center from the eye carries no meaning: lookAtMatrix normalizes the
    // difference.
    return {eye, {eye.x - n.x, eye.y - n.y, eye.z - n.z}, view.vup};
}

// The last column cancels the eye in each of the first three rows, so the eye lands on the origin.
// up must not be parallel to the line of sight: their cross product would be zero and give s no
// direction.
void lookAtMatrix(const LookAtArguments& a, Matrix4& out)
{
    const Vector3 f = normalizeVector(
        {a.center.x - a.eye.x, a.center.y - a.eye.y, a.center.z - a.eye.z});
    const Vector3 s = normalizeVector(crossProduct(f, a.up));
    // s and f are unit and perpendicular, so t needs no normalizing.
    const Vector3 t = crossProduct(s, f);
    out = Matrix4{{s.x,  s.y,  s.z,  -dot(s, a.eye),
                   t.x,  t.y,  t.z,  -dot(t, a.eye),
                   -f.x, -f.y, -f.z, dot(f, a.eye),
                   0,    0,    0,    1}};
}

ClipBox clipBox(const ViewSpec& view, ProjectionKind kind)
{
    const ViewWindow& w = view.window;
    const Vector3& p = view.prp;
    ClipBox b{};
    // front and back are coordinates along n, not distances: prp.z = 6, front = 3 and back = -3
    // give near 3 and far 9.
    b.zNear = p.z - view.front;
    b.zFar = p.z - view.back;
    if (kind == PROJ_PARALLEL) {
        // The window's centre CW as the steps compute it.
        const Vector3 cw = windowCentreOf(w);
        const float cu = cw.x, cv = cw.y;
        b.left = w.umin - cu;
        b.right = w.umax - cu;
        b.bottom = w.vmin - cv;
        b.top = w.vmax - cv;
        return b;
    }
    // The window lies at distance prp.z before the eye; near/prp.z carries it onto the
    // near plane along the rays through the eye.
    const float onNear = b.zNear / p.z;
    // With prp.z = 6 and near = 3 the factor is 0.5, so umin = -1 and prp.x = 1 give left = -1.
    b.left = (w.umin - p.x) * onNear;
    b.right = (w.umax - p.x) * onNear;
    b.bottom = (w.vmin - p.y) * onNear;
    b.top = (w.vmax - p.y) * onNear;
    return b;
}

void frustumMatrix(const ClipBox& b, Matrix4& out)
{
    const float width = b.right - b.left, height = b.top - b.bottom, depth = b.zFar - b.zNear;
    // The last row makes w = -z, the distance ahead of the eye. With near 1 and far 3 the third
    // row is -2z - 3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    out = Matrix4{{2.0f * b.zNear / width, 0, (b.right + b.left) / width, 0,
                   0, 2.0f * b.zNear / height, (b.top + b.bottom) / height, 0,
                   0, 0, -(b.zFar + b.zNear) / depth, -(2.0f * b.zFar * b.zNear) / depth,
                   0, 0, -1, 0}};
}

void orthoMatrix(const ClipBox& b, Matrix4& out)
{
    const float width = b.right - b.left, height = b.top - b.bottom, depth = b.zFar - b.zNear;
    // w stays 1, so depth is linear: near 1 and far 3 give -z - 2, taking z = -1 to -1 and z = -3
    // to 1.
    out = Matrix4{{2.0f / width, 0, 0, -(b.right + b.left) / width,
                   0, 2.0f / height, 0, -(b.top + b.bottom) / height,
                   0, 0, -2.0f / depth, -(b.zFar + b.zNear) / depth,
                   0, 0, 0, 1}};
}

void obliqueShearMatrix(const ViewSpec& view, Matrix4& out)
{
    // The textbook's SH for kind 1 has these factors; in the eye frame it keeps z = 0, the
    // eye's plane, instead of the view plane.
    parallelShearMatrix(view, out);
}

SymmetricFrustum symmetricFrustum(const ClipBox& b)
{
    SymmetricFrustum s{};
    // The comparison is exact, so a rounding difference between two sides makes it false. The
    // angle and aspect are filled in either way and describe the frustum only when applies is
    // true.
    s.applies = b.left == -b.right && b.bottom == -b.top;
    const double radians = 2.0 * std::atan(double(b.top) / b.zNear);
    s.fovyDegrees = static_cast<float>(radians * 180.0 / PI);
    s.aspect = (b.right - b.left) / (b.top - b.bottom);
    return s;
}

void canonicalToClipMatrix(const ViewSpec& view, ProjectionKind kind, Matrix4& out)
{
    const Matrix4 depthToCube = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, 0, 1}};
    if (kind != PROJ_PERSPECTIVE) {
        out = depthToCube;
        return;
    }
    Matrix4 division;
    textbookDivisionMatrix(view, division);
    multiplyMatrix4(depthToCube, division, out);
}

OpenGlView openGlView(const ViewSpec& view, ProjectionKind kind)
{
    OpenGlView gl{};
    gl.perspective = kind != PROJ_PARALLEL;
    gl.camera = lookAtArguments(view);
    lookAtMatrix(gl.camera, gl.view);
    gl.box = clipBox(view, kind);
    if (gl.perspective) {
        gl.symmetric = symmetricFrustum(gl.box);
        gl.shear = identity4<float>();
        frustumMatrix(gl.box, gl.clip);
        // Clip w is the distance from the eye, far on the back plane, where the textbook's w is 1;
        // the two products therefore differ by this factor, which the division by w removes.
        gl.scale = gl.box.zFar;
    } else {
        obliqueShearMatrix(view, gl.shear);
        orthoMatrix(gl.box, gl.clip);
        gl.scale = 1.0f;
    }
    // Column vectors meet the rightmost matrix first: the shear has to act in the eye frame, after
    // the view matrix and before the box is scaled.
    multiplyMatrix4(gl.clip, gl.shear, gl.projection);
    multiplyMatrix4(gl.projection, gl.view, gl.product);
    canonicalToClipMatrix(view, kind, gl.bridge);
    return gl;
}

std::array<BridgedCorner, 8> bridgedCorners(const ViewSpec& view, ProjectionKind kind,
                                            const ViewNormalization& textbook,
                                            const OpenGlView& gl)
{
    // canonicalFit walks these same corners in the same order, so index i means one corner on both
    // routes. textbook and gl must come from this view and kind.
    const std::array<Point3, 8> world = viewVolumeWorldCorners(view, kind);
    const CanonicalFit fit = canonicalFit(view, kind, textbook);
    std::array<BridgedCorner, 8> corners{};
    for (size_t i = 0; i < 8; ++i) {
        BridgedCorner& c = corners[i];
        c.canonical = fit.landed[i];
        c.clip = transformPoint(gl.product, world[i]);
        c.ndc = divideByW(c.clip);
        // F's float elements, taken exactly as transformPoint takes a step's.
        c.mapped = divideByW(transformPoint(gl.bridge, c.canonical));
    }
    return corners;
}
