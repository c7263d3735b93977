#include "viewing.h"

namespace {

const Matrix4 IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// One step of a normalization: the matrix and the title it is reported under.
struct Step {
    const char* title;
    Matrix4 matrix;
};

// Every normalization has five reported steps, applied in array order.
constexpr int STEP_COUNT = 5;

// total = steps[4] * ... * steps[0]: the first step is applied first.
void composeSteps(const Step (&steps)[STEP_COUNT], Matrix4& total)
{
    total = steps[0].matrix;
    for (int i = 1; i < STEP_COUNT; ++i) {
        multiplyMatrix4(steps[i].matrix, total, total);
    }
}

// Hands the total to the caller, then prints the five steps and the total: the reports
// show exactly the matrices that were multiplied.
void finishNormalization(const Step (&steps)[STEP_COUNT], const Matrix4& total, GlMatrix& out)
{
    toGlMatrix(total, out);
    for (const Step& step : steps) {
        printMatrixReport(step.title, step.matrix);
    }
    printMatrixReport("Transformacion Total ", total);
}

// T1: moves the view reference point to the origin (world coordinates).
void vrpTranslationMatrix(const ViewSpec& spec, Matrix4& out)
{
    translationMatrix(-spec.vrp.x, -spec.vrp.y, -spec.vrp.z, out);
}

// Steps of both perspective kinds; they differ only in the sign of S's depth scale.
// T2 moves the centre of projection (given in view reference coordinates) to the origin.
void perspectiveSteps(const ViewSpec& spec, float depthSign, Step (&steps)[STEP_COUNT])
{
    steps[0].title = "Paso 1 T  = ";
    vrpTranslationMatrix(spec, steps[0].matrix);
    steps[1].title = "Paso 2 R  = ";
    viewRotationMatrix(spec, steps[1].matrix);
    steps[2].title = "Paso 3 T  = ";
    translationMatrix(-spec.prp.x, -spec.prp.y, -spec.prp.z, steps[2].matrix);
    steps[3].title = "Paso 4 Sh = ";
    perspectiveShearMatrix(spec, steps[3].matrix);
    steps[4].title = "Paso 5 S  = ";
    perspectiveScaleMatrix(spec, depthSign, steps[4].matrix);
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

void normalizeParallel(const ViewSpec& spec, GlMatrix& out)
{
    Step steps[STEP_COUNT];
    steps[0].title = "Paso 1 T  = ";
    vrpTranslationMatrix(spec, steps[0].matrix);
    steps[1].title = "Paso 2 R  = ";
    viewRotationMatrix(spec, steps[1].matrix);
    steps[2].title = "Paso 3 Sh = ";
    parallelShearMatrix(spec, steps[2].matrix);
    // Translation and scale are both reported as the fourth step.
    steps[3].title = "Paso 4 T  = ";
    parallelTranslationMatrix(spec, steps[3].matrix);
    steps[4].title = "Paso 4 S  = ";
    parallelScaleMatrix(spec, steps[4].matrix);

    Matrix4 total;
    composeSteps(steps, total);
    finishNormalization(steps, total, out);
}

void normalizePerspective(const ViewSpec& spec, GlMatrix& out)
{
    Step steps[STEP_COUNT];
    perspectiveSteps(spec, 1.0f, steps);
    Matrix4 total;
    composeSteps(steps, total);
    finishNormalization(steps, total, out);
}

void normalizePerspectiveToParallel(const ViewSpec& spec, GlMatrix& out)
{
    // Here the depth scale is -1/d, which takes the back plane (n - prp.z = d) to z = -1.
    // M is applied after the five steps but not reported.
    Step steps[STEP_COUNT];
    perspectiveSteps(spec, -1.0f, steps);
    Matrix4 total;
    composeSteps(steps, total);
    Matrix4 division;
    perspectiveDivisionMatrix(division);
    multiplyMatrix4(division, total, total);
    finishNormalization(steps, total, out);
}

void computeViewTransform(const ViewSpec& spec, ProjectionKind kind, GlMatrix& out)
{
    switch (kind) {
    case PROJ_PARALLEL:
        normalizeParallel(spec, out);
        break;
    case PROJ_PERSPECTIVE:
        normalizePerspective(spec, out);
        break;
    default:
        normalizePerspectiveToParallel(spec, out);
        break;
    }
}
