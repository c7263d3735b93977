#include "viewing.h"

namespace {

const Matrix4 IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

using Step = ViewNormalization::Step;

// total = steps[4] * ... * steps[0]: the first step is applied first.
void composeSteps(ViewNormalization& n)
{
    n.total = n.steps[0].matrix;
    for (int i = 1; i < 5; ++i) {
        multiplyMatrix4(n.steps[i].matrix, n.total, n.total);
    }
}

// T1: moves the view reference point to the origin (world coordinates).
void vrpTranslationMatrix(const ViewSpec& spec, Matrix4& out)
{
    translationMatrix(-spec.vrp.x, -spec.vrp.y, -spec.vrp.z, out);
}

void buildParallel(const ViewSpec& spec, ViewNormalization& n)
{
    n.steps[0].title = "Paso 1 T  = ";
    vrpTranslationMatrix(spec, n.steps[0].matrix);
    n.steps[1].title = "Paso 2 R  = ";
    viewRotationMatrix(spec, n.steps[1].matrix);
    n.steps[2].title = "Paso 3 Sh = ";
    parallelShearMatrix(spec, n.steps[2].matrix);
    // Translation and scale are both reported as the fourth step.
    n.steps[3].title = "Paso 4 T  = ";
    parallelTranslationMatrix(spec, n.steps[3].matrix);
    n.steps[4].title = "Paso 4 S  = ";
    parallelScaleMatrix(spec, n.steps[4].matrix);
    composeSteps(n);
}

// Both perspective kinds; they differ only in the sign of S's depth scale. T2 moves the
// centre of projection (given in view reference coordinates) to the origin.
void buildPerspective(const ViewSpec& spec, float depthSign, ViewNormalization& n)
{
    n.steps[0].title = "Paso 1 T  = ";
    vrpTranslationMatrix(spec, n.steps[0].matrix);
    n.steps[1].title = "Paso 2 R  = ";
    viewRotationMatrix(spec, n.steps[1].matrix);
    n.steps[2].title = "Paso 3 T  = ";
    translationMatrix(-spec.prp.x, -spec.prp.y, -spec.prp.z, n.steps[2].matrix);
    n.steps[3].title = "Paso 4 Sh = ";
    perspectiveShearMatrix(spec, n.steps[3].matrix);
    n.steps[4].title = "Paso 5 S  = ";
    perspectiveScaleMatrix(spec, depthSign, n.steps[4].matrix);
    composeSteps(n);
}

void buildPerspectiveToParallel(const ViewSpec& spec, ViewNormalization& n)
{
    // Here the depth scale is -1/d, which takes the back plane (n - prp.z = d) to z = -1.
    // M is applied after the five steps but not reported.
    buildPerspective(spec, -1.0f, n);
    Matrix4 division;
    perspectiveDivisionMatrix(division);
    multiplyMatrix4(division, n.total, n.total);
}

}  // namespace

void viewRotationMatrix(const ViewSpec& spec, Matrix4& out)
{
    // n along vpn; u perpendicular to vup and vpn (the raw vpn, not n, which only
    // changes the length before normalizing); v completes the right-handed frame.
    Vector3 rz = normalizeVector(spec.vpn);
    Vector3 rx = normalizeVector(crossProduct(spec.vup, spec.vpn));
    Vector3 ry = normalizeVector(crossProduct(rz, rx));
    out = Matrix4{{rx.x, rx.y, rx.z, 0,
                   ry.x, ry.y, ry.z, 0,
                   rz.x, rz.y, rz.z, 0,
                   0,    0,    0,    1}};
}

void parallelShearMatrix(const ViewSpec& spec, Matrix4& out)
{
    // Direction of projection DOP = CW - prp, CW the window centre on the view plane.
    const ViewWindow& w = spec.window;
    float cu = (w.umax + w.umin) / 2.0f;
    float cv = (w.vmax + w.vmin) / 2.0f;
    Vector3 dop{cu - spec.prp.x, cv - spec.prp.y, 0.0f - spec.prp.z};
    out = IDENTITY;
    out.e[2] = -dop.x / dop.z;
    out.e[6] = -dop.y / dop.z;
}

void parallelTranslationMatrix(const ViewSpec& spec, Matrix4& out)
{
    const ViewWindow& w = spec.window;
    translationMatrix(-(w.umax + w.umin) / 2.0f, -(w.vmax + w.vmin) / 2.0f, -spec.front, out);
}

void parallelScaleMatrix(const ViewSpec& spec, Matrix4& out)
{
    const ViewWindow& w = spec.window;
    out = IDENTITY;
    out.e[0] = 2.0f / (w.umax - w.umin);
    out.e[5] = 2.0f / (w.vmax - w.vmin);
    out.e[10] = 1.0f / (spec.front - spec.back);
}

void perspectiveShearMatrix(const ViewSpec& spec, Matrix4& out)
{
    const ViewWindow& w = spec.window;
    float cu = (w.umax + w.umin) / 2.0f;
    float cv = (w.vmax + w.vmin) / 2.0f;
    out = IDENTITY;
    out.e[2] = -(cu - spec.vrp.x) / spec.vrp.z;
    out.e[6] = -(cv - spec.vrp.y) / spec.vrp.z;
}

void perspectiveScaleMatrix(const ViewSpec& spec, float depthSign, Matrix4& out)
{
    // d is the depth of the back plane seen from the centre of projection; each factor
    // is evaluated left to right and rounded once, as it is stored.
    const ViewWindow& w = spec.window;
    float d = -spec.prp.z + spec.back;
    out = IDENTITY;
    out.e[0] = (spec.prp.z * -2.0f) / (w.umax - w.umin) / d;
    out.e[5] = (spec.prp.z * -2.0f) / (w.vmax - w.vmin) / d;
    out.e[10] = depthSign / d;
}

void perspectiveDivisionMatrix(Matrix4& out)
{
    out = Matrix4{{1, 0, 0, 0,
                   0, 1, 0, 0,
                   0, 0, 1, 0,
                   0, 0, -1, 0}};
}

void buildViewNormalization(const ViewSpec& spec, ProjectionKind kind, ViewNormalization& out)
{
    switch (kind) {
    case PROJ_PARALLEL:
        buildParallel(spec, out);
        break;
    case PROJ_PERSPECTIVE:
        buildPerspective(spec, 1.0f, out);
        break;
    default:
        buildPerspectiveToParallel(spec, out);
        break;
    }
}

void printViewNormalization(const ViewNormalization& normalization)
{
    for (const Step& step : normalization.steps) {
        printMatrixReport(step.title, step.matrix);
    }
    printMatrixReport("Transformacion Total ", normalization.total);
}

void computeViewTransform(const ViewSpec& spec, ProjectionKind kind, GlMatrix& out)
{
    ViewNormalization n;
    buildViewNormalization(spec, kind, n);
    // The caller's matrix is filled first, then what was multiplied is printed.
    toGlMatrix(n.total, out);
    printViewNormalization(n);
}

void normalizeParallel(const ViewSpec& spec, GlMatrix& out)
{
    computeViewTransform(spec, PROJ_PARALLEL, out);
}

void normalizePerspective(const ViewSpec& spec, GlMatrix& out)
{
    computeViewTransform(spec, PROJ_PERSPECTIVE, out);
}

void normalizePerspectiveToParallel(const ViewSpec& spec, GlMatrix& out)
{
    computeViewTransform(spec, PROJ_PERSPECTIVE_TO_PARALLEL, out);
}
