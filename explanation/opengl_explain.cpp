/*
 * Writes out, as one translated text, how a view is set up with OpenGL calls and how the resulting
 * matrices relate to the textbook normalization. The numbers come from an OpenGlView built once
 * per explanation; the calls, the matrix reports and the corner table all read that same object,
 * so they agree with each other. Prose and tables print numbers through explain_text, while the C
 * and JavaScript snippets use literals with enough digits to be pasted into a program. The text
 * grows by appending, so statement order is reading order.
 */
#include "opengl_explain.h"

#include "explain_text.h"
#include "i18n.h"
#include "written_view.h"

#include <cstdio>

namespace {

using explain_text::number;

std::string floatTriple(Vector3 v)
{
    return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
}

// "a, b, c" of literals.
std::string literals(std::initializer_list<float> values)
{
    std::string t;
    for (float v : values) t += (t.empty() ? "" : ", ") + floatLiteral(v);
    return t;
}

std::string literalTriple(Vector3 v)
{
    return literals({v.x, v.y, v.z});
}

std::string boxArguments(const ClipBox& b)
{
    return literals({b.left, b.right, b.bottom, b.top, b.zNear, b.zFar});
}

// The comparison is exact, with no tolerance: a tiny shear still counts as a shear and is written
// out. Indices 0, 5, 10 and 15 are the diagonal whether the elements run by rows or by columns. A
// NaN element makes the result false.
bool isIdentity(const Matrix4& m)
{
    for (int i = 0; i < 16; ++i) {
        if (m.e[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
    }
    return true;
}

// The sixteen elements column-major, as glMultMatrixf and mat4.fromValues take them.
std::string columnMajor(const Matrix4& m)
{
    GlMatrix g;
    toGlMatrix(m, g);
    std::string t;
    for (float v : g.e) t += (t.empty() ? "" : ", ") + floatLiteral(v);
    return t;
}

}  // namespace

// Nine significant digits are enough to tell any two floats apart, where the six decimals of
// number() would lose small values. %g also drops trailing zeros, so 0.5 stays "0.5".
std::string floatLiteral(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", writtenValue(value));
    return text;
}

// Each call multiplies the current matrix on the right, so both stacks must start from the
// identity.
std::string openGlCallsC(const OpenGlView& gl)
{
    std::string t = "glMatrixMode(GL_PROJECTION);\nglLoadIdentity();\n";
    t += std::string(gl.perspective ? "glFrustum(" : "glOrtho(") + boxArguments(gl.box) + ");\n";
    // Coming after glOrtho, the shear gives P = O·H: a point is sheared first and scaled into the
    // box second. Swapping the two calls would give H·O, another matrix.
    if (!isIdentity(gl.shear)) {
        t += "const GLfloat shear[16] = {" + columnMajor(gl.shear) + "};\n";
        t += "glMultMatrixf(shear);\n";
    }
    t += "glMatrixMode(GL_MODELVIEW);\nglLoadIdentity();\n";
    t += "gluLookAt(" + literalTriple(gl.camera.eye) + ", " + literalTriple(gl.camera.center) +
         ", " + literalTriple(gl.camera.up) + ");\n";
    return t;
}

// glMatrix functions write into their first argument and return it, which is why each call starts
// with a fresh mat4.create().
std::string openGlCallsJs(const OpenGlView& gl)
{
    std::string t = "const view = mat4.lookAt(mat4.create(), [" + literalTriple(gl.camera.eye) +
                    "], [" + literalTriple(gl.camera.center) + "], [" +
                    literalTriple(gl.camera.up) + "]);\n";
    t += std::string("const proj = ") + (gl.perspective ? "mat4.frustum" : "mat4.ortho") +
         "(mat4.create(), " + boxArguments(gl.box) + ");\n";
    if (!isIdentity(gl.shear)) {
        // proj is both output and left operand, so it becomes proj·shear in place, the same order
        // as in the C text. This must precede the line that forms pv.
        t += "mat4.multiply(proj, proj, mat4.fromValues(" + columnMajor(gl.shear) + "));\n";
    }
    t += "const pv = mat4.multiply(mat4.create(), proj, view);\n";
    return t;
}

// The method changes just one note: the matrices and corners below are built from the textbook
// normalization either way.
std::string explainOpenGl(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method)
{
    // Done before anything is built, so that the kind printed, the matrices and the later branches
    // agree for any other value passed in.
    if (kind != PROJ_PARALLEL && kind != PROJ_PERSPECTIVE) {
        kind = PROJ_PERSPECTIVE_TO_PARALLEL;
    }
    const OpenGlView gl = openGlView(view, kind);
    ViewNormalization textbook;
    buildTextbookNormalization(view, kind, textbook);

    std::string t = formatText(_("In OpenGL's terms, kind %d: the calls that give the textbook's "
                                 "picture\n"),
                               static_cast<int>(kind));
    if (method == NormalizationMethod::Documented) {
        t += _("The documented method's shear does not carry the view volume onto the canonical "
               "one: the bridge is the textbook's, N below is its total.\n");
    }
    t += _("Camera, world coordinates:\n");
    t += formatText(_("eye    = %s   the centre of projection, vrp + prp.u·u + prp.v·v + "
                      "prp.n·n\n"),
                    floatTriple(gl.camera.eye).c_str());
    t += formatText(_("center = %s   eye - n: the eye looks along -n\n"),
                    floatTriple(gl.camera.center).c_str());
    t += formatText(_("up     = %s   vup\n"), floatTriple(gl.camera.up).c_str());

    const ClipBox& b = gl.box;
    t += _("Projection, eye coordinates (x = u, y = v, z = n - prp.z; the eye looks along -z):\n");
    if (gl.perspective) {
        // Similar triangles from the eye: the window lies at distance prp.n and the near plane at
        // near. With umin = -1, prp.u = 0, prp.n = 4 and near = 2, left is -1·2/4 = -0.5.
        t += formatText(_("left, right = %s, %s   (umin - prp.u)·near/prp.n, (umax - prp.u)·"
                          "near/prp.n: the window on the near plane\n"),
                        number(b.left).c_str(), number(b.right).c_str());
        t += formatText(_("bottom, top = %s, %s   (vmin - prp.v)·near/prp.n, (vmax - prp.v)·"
                          "near/prp.n\n"),
                        number(b.bottom).c_str(), number(b.top).c_str());
    } else {
        t += formatText(_("left, right = %s, %s   umin - CW.u, umax - CW.u: the window about "
                          "its centre, which H puts before the eye\n"),
                        number(b.left).c_str(), number(b.right).c_str());
        t += formatText(_("bottom, top = %s, %s   vmin - CW.v, vmax - CW.v\n"),
                        number(b.bottom).c_str(), number(b.top).c_str());
    }
    t += formatText(_("near = %s   prp.z - front: from the eye to the front plane\n"),
                    number(b.zNear).c_str());
    t += formatText(_("far  = %s   prp.z - back: from the eye to the back plane\n"),
                    number(b.zFar).c_str());
    if (gl.perspective && gl.symmetric.applies) {
        t += formatText(_("The window is centred before the eye: gluPerspective(%s, %s, %s, %s) "
                          "makes the same frustum (fovy in degrees, aspect, near, far).\n"),
                        number(gl.symmetric.fovyDegrees).c_str(),
                        number(gl.symmetric.aspect).c_str(), number(b.zNear).c_str(),
                        number(b.zFar).c_str());
    } else if (gl.perspective) {
        t += _("The window is off centre before the eye: an asymmetric frustum, which "
               "gluPerspective cannot make.\n");
    } else if (isIdentity(gl.shear)) {
        t += _("DOP = CW - prp is along -n: H is the identity, and glOrtho alone gives the "
               "picture.\n");
    } else {
        // Elements 2 and 6 are the third column of the first two rows, the amounts of z added to x
        // and y.
        t += formatText(_("DOP = CW - prp is oblique: H, a matrix of its own after glOrtho, "
                          "shears it onto -z (x += %s·z, y += %s·z).\n"),
                        number(gl.shear.e[2]).c_str(), number(gl.shear.e[6]).c_str());
    }
    t += _("In C (fixed-function OpenGL and GLU):\n") + openGlCallsC(gl);
    t += _("In JavaScript (glMatrix):\n") + openGlCallsJs(gl);

    appendMatrixReport("lookAt V = ", gl.view, t);
    if (gl.perspective) {
        appendMatrixReport("glFrustum P = ", gl.projection, t);
    } else {
        appendMatrixReport("Shear H = ", gl.shear, t);
        appendMatrixReport("glOrtho O = ", gl.clip, t);
        appendMatrixReport("P = O·H = ", gl.projection, t);
    }
    appendMatrixReport("P·V = ", gl.product, t);
    appendMatrixReport("F = ", gl.bridge, t);
    appendMatrixReport("N = ", textbook.total, t);

    // The test is on kind, not on gl.perspective: kind 3 is normalized to the parallel volume, so
    // it shares the other branch's text.
    if (kind == PROJ_PERSPECTIVE) {
        // For zmin = -0.5, the front z = -0.5 gives (0.75 - 1)/0.5 = -0.5 with w = 0.5, so NDC -1;
        // the back z = -1 gives (1.5 - 1)/0.5 = 1 with w = 1, so NDC 1.
        t += formatText(_("F = D·M carries the canonical perspective volume (x, y in [z, -z], z "
                          "in [-1, zmin], zmin = %s) into clip space: x and y as they are and w "
                          "= -z, so x/w and y/w are the textbook's x/-z and y/-z; z to ((zmin - "
                          "1)·z + 2·zmin)/(1 + zmin), the front plane to NDC z = -1 and the back "
                          "to 1.\n"),
                        number(textbookFrontDepth(view)).c_str());
    } else {
        t += _("F carries the canonical parallel volume (x, y in [-1, 1], z from 0 at the front "
               "to -1 at the back) onto OpenGL's NDC cube [-1, 1]³: x and y as they are, z to "
               "-2·z - 1.\n");
    }
    t += gl.perspective
             ? formatText(_("P·V = far·F·N with far = %s: the same picture, the factor taken "
                            "away by the division by w.\n"),
                          number(gl.scale).c_str())
             : std::string(_("P·V = F·N: the same map, w stays 1.\n"));
    t += kind == PROJ_PERSPECTIVE
             ? _("Corners: (x, y, z) after N, w = 1 -> OpenGL's NDC (x, y, z), P·V divided by "
                 "w\n")
             : _("Corners: (x, y, z) after N, divided by w -> OpenGL's NDC (x, y, z), P·V "
                 "divided by w\n");
    const auto corners = bridgedCorners(view, kind, textbook, gl);
    // cornerName and the corners must share viewVolumeCorners' order, since the index alone ties a
    // name to its numbers.
    for (size_t i = 0; i < 8; ++i) {
        t += explain_text::cornerName(i) + "  " + explain_text::triple(corners[i].canonical) +
             " -> " + explain_text::triple(corners[i].ndc) + "\n";
    }
    return t;
}
