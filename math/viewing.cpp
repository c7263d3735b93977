#include "viewing.h"

namespace {

// The title of the last report, the product of the steps.
const char TOTAL_TITLE[] = "Transformacion Total ";

const Matrix4 IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Sets step i of n.
void setStep(ViewNormalization& n, int i, const char* title, const char* symbol)
{
    n.steps[i].title = title;
    n.steps[i].symbol = symbol;
}

// total = steps[count - 1] * ... * steps[0]: the first step is applied first.
void composeSteps(ViewNormalization& n, int count)
{
    n.stepCount = count;
    n.dividesByW = false;
    n.divisionUnreported = false;
    n.total = n.steps[0].matrix;
    for (int i = 1; i < count; ++i) {
        multiplyMatrix4(n.steps[i].matrix, n.total, n.total);
    }
}

// CW, the centre of the window on the view plane (n = 0), in view reference coordinates.
Vector3 windowCentre(const ViewWindow& w)
{
    return {(w.umax + w.umin) / 2.0f, (w.vmax + w.vmin) / 2.0f, 0.0f};
}

// T1: moves the view reference point to the origin (world coordinates).
void vrpTranslationMatrix(const ViewSpec& view, Matrix4& out)
{
    translationMatrix(-view.vrp.x, -view.vrp.y, -view.vrp.z, out);
}

void buildParallel(const ViewSpec& view, ViewNormalization& n)
{
    setStep(n, 0, "Paso 1 T  = ", "T1");
    vrpTranslationMatrix(view, n.steps[0].matrix);
    setStep(n, 1, "Paso 2 R  = ", "R");
    viewRotationMatrix(view, n.steps[1].matrix);
    setStep(n, 2, "Paso 3 Sh = ", "SH");
    parallelShearMatrix(view, n.steps[2].matrix);
    // Translation and scale are both reported as the fourth step.
    setStep(n, 3, "Paso 4 T  = ", "Tpar");
    parallelTranslationMatrix(view, n.steps[3].matrix);
    setStep(n, 4, "Paso 4 S  = ", "Spar");
    parallelScaleMatrix(view, n.steps[4].matrix);
    composeSteps(n, 5);
}

// T1, R and T2 of both perspective kinds and both methods. T2 moves the centre of
// projection (given in view reference coordinates) to the origin.
void perspectiveFirstSteps(const ViewSpec& view, ViewNormalization& n)
{
    setStep(n, 0, "Paso 1 T  = ", "T1");
    vrpTranslationMatrix(view, n.steps[0].matrix);
    setStep(n, 1, "Paso 2 R  = ", "R");
    viewRotationMatrix(view, n.steps[1].matrix);
    setStep(n, 2, "Paso 3 T  = ", "T2");
    translationMatrix(-view.prp.x, -view.prp.y, -view.prp.z, n.steps[2].matrix);
    setStep(n, 3, "Paso 4 Sh = ", "SH");
    setStep(n, 4, "Paso 5 S  = ", "S");
}

// Both documented perspective kinds; they differ only in the sign of S's depth scale.
void buildPerspective(const ViewSpec& view, float depthSign, ViewNormalization& n)
{
    perspectiveFirstSteps(view, n);
    perspectiveShearMatrix(view, n.steps[3].matrix);
    perspectiveScaleMatrix(view, depthSign, n.steps[4].matrix);
    composeSteps(n, 5);
}

void buildPerspectiveToParallel(const ViewSpec& view, ViewNormalization& n)
{
    // Here the depth scale is -1/d, which takes the back plane (n - prp.z = d) to z = -1.
    // M is applied after the five steps but not reported.
    buildPerspective(view, -1.0f, n);
    Matrix4 division;
    perspectiveDivisionMatrix(division);
    multiplyMatrix4(division, n.total, n.total);
    n.dividesByW = true;
    n.divisionUnreported = true;
}

// The textbook's perspective kinds: the shear along DOP, as in kind 1, which carries the
// window's centre line onto the z axis; S takes the back plane to z = -1 for both kinds;
// kind 3 then reports M as a sixth step.
void buildTextbookPerspective(const ViewSpec& view, bool toParallel, ViewNormalization& n)
{
    perspectiveFirstSteps(view, n);
    parallelShearMatrix(view, n.steps[3].matrix);
    perspectiveScaleMatrix(view, -1.0f, n.steps[4].matrix);
    if (!toParallel) {
        composeSteps(n, 5);
        return;
    }
    setStep(n, 5, "Paso 6 M  = ", "M");
    textbookDivisionMatrix(view, n.steps[5].matrix);
    composeSteps(n, 6);
    n.dividesByW = true;
}

}  // namespace

void viewRotationMatrix(const ViewSpec& view, Matrix4& out)
{
    // n along vpn; u perpendicular to vup and vpn (the raw vpn, not n, which only
    // changes the length before normalizing); v completes the right-handed frame.
    Vector3 rz = normalizeVector(view.vpn);
    Vector3 rx = normalizeVector(crossProduct(view.vup, view.vpn));
    Vector3 ry = normalizeVector(crossProduct(rz, rx));
    out = Matrix4{{rx.x, rx.y, rx.z, 0,
                   ry.x, ry.y, ry.z, 0,
                   rz.x, rz.y, rz.z, 0,
                   0,    0,    0,    1}};
}

void parallelShearMatrix(const ViewSpec& view, Matrix4& out)
{
    // Direction of projection DOP = CW - prp.
    Vector3 cw = windowCentre(view.window);
    Vector3 dop{cw.x - view.prp.x, cw.y - view.prp.y, cw.z - view.prp.z};
    out = IDENTITY;
    out.e[2] = -dop.x / dop.z;
    out.e[6] = -dop.y / dop.z;
}

void parallelTranslationMatrix(const ViewSpec& view, Matrix4& out)
{
    const ViewWindow& w = view.window;
    translationMatrix(-(w.umax + w.umin) / 2.0f, -(w.vmax + w.vmin) / 2.0f, -view.front, out);
}

void parallelScaleMatrix(const ViewSpec& view, Matrix4& out)
{
    const ViewWindow& w = view.window;
    out = IDENTITY;
    out.e[0] = 2.0f / (w.umax - w.umin);
    out.e[5] = 2.0f / (w.vmax - w.vmin);
    out.e[10] = 1.0f / (view.front - view.back);
}

void perspectiveShearMatrix(const ViewSpec& view, Matrix4& out)
{
    Vector3 cw = windowCentre(view.window);
    out = IDENTITY;
    out.e[2] = -(cw.x - view.vrp.x) / view.vrp.z;
    out.e[6] = -(cw.y - view.vrp.y) / view.vrp.z;
}

void perspectiveScaleMatrix(const ViewSpec& view, float depthSign, Matrix4& out)
{
    // d is the depth of the back plane seen from the centre of projection; each factor
    // is evaluated left to right and rounded once, as it is stored.
    const ViewWindow& w = view.window;
    float d = -view.prp.z + view.back;
    out = IDENTITY;
    out.e[0] = (view.prp.z * -2.0f) / (w.umax - w.umin) / d;
    out.e[5] = (view.prp.z * -2.0f) / (w.vmax - w.vmin) / d;
    out.e[10] = depthSign / d;
}

void perspectiveDivisionMatrix(Matrix4& out)
{
    out = Matrix4{{1, 0, 0, 0,
                   0, 1, 0, 0,
                   0, 0, 1, 0,
                   0, 0, -1, 0}};
}

float textbookFrontDepth(const ViewSpec& view)
{
    return -(view.front - view.prp.z) / (view.back - view.prp.z);
}

void textbookDivisionMatrix(const ViewSpec& view, Matrix4& out)
{
    const float zmin = textbookFrontDepth(view);
    out = Matrix4{{1, 0, 0, 0,
                   0, 1, 0, 0,
                   0, 0, 1.0f / (1.0f + zmin), -zmin / (1.0f + zmin),
                   0, 0, -1, 0}};
}

void buildViewNormalization(const ViewSpec& view, ProjectionKind kind, ViewNormalization& out)
{
    switch (kind) {
    case PROJ_PARALLEL:
        buildParallel(view, out);
        break;
    case PROJ_PERSPECTIVE:
        buildPerspective(view, 1.0f, out);
        break;
    default:
        buildPerspectiveToParallel(view, out);
        break;
    }
}

void buildTextbookNormalization(const ViewSpec& view, ProjectionKind kind,
                                ViewNormalization& out)
{
    switch (kind) {
    case PROJ_PARALLEL:
        buildParallel(view, out);
        break;
    case PROJ_PERSPECTIVE:
        buildTextbookPerspective(view, false, out);
        break;
    default:
        buildTextbookPerspective(view, true, out);
        break;
    }
}

void buildNormalization(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method,
                        ViewNormalization& out)
{
    if (method == NormalizationMethod::Textbook) {
        buildTextbookNormalization(view, kind, out);
    } else {
        buildViewNormalization(view, kind, out);
    }
}

std::string runningProductName(const ViewNormalization& normalization, int count,
                               bool withDivision)
{
    std::string name = withDivision ? "M" : "";
    for (int i = count - 1; i >= 0; --i) {
        name += (name.empty() ? "" : "·") + std::string(normalization.steps[i].symbol);
    }
    return name;
}

void printViewNormalization(const ViewNormalization& normalization)
{
    for (int i = 0; i < normalization.stepCount; ++i) {
        printMatrixReport(normalization.steps[i].title, normalization.steps[i].matrix);
    }
    printMatrixReport(TOTAL_TITLE, normalization.total);
}

std::string viewNormalizationText(const ViewNormalization& normalization)
{
    std::string text;
    for (int i = 0; i < normalization.stepCount; ++i) {
        appendMatrixReport(normalization.steps[i].title, normalization.steps[i].matrix, text);
    }
    appendMatrixReport(TOTAL_TITLE, normalization.total, text);
    return text;
}

void computeViewTransform(const ViewSpec& view, ProjectionKind kind, GlMatrix& out)
{
    ViewNormalization n;
    buildViewNormalization(view, kind, n);
    // The caller's matrix is filled first, then what was multiplied is printed.
    toGlMatrix(n.total, out);
    printViewNormalization(n);
}

void normalizeParallel(const ViewSpec& view, GlMatrix& out)
{
    computeViewTransform(view, PROJ_PARALLEL, out);
}

void normalizePerspective(const ViewSpec& view, GlMatrix& out)
{
    computeViewTransform(view, PROJ_PERSPECTIVE, out);
}

void normalizePerspectiveToParallel(const ViewSpec& view, GlMatrix& out)
{
    computeViewTransform(view, PROJ_PERSPECTIVE_TO_PARALLEL, out);
}
