/*
 * Builds the viewing matrices in float and delivers them as console reports, as text, or as a
 * column-major matrix for GL. The build functions fill a normalization and print nothing. The
 * printing and text functions only read it, so a build must come first to set its steps, titles
 * and total. computeViewTransform chains the two, and the three normalize functions just fix its
 * kind.
 */
#include "viewing.h"

#include "step_formulas.h"

namespace {

// The title of the last report, the product of the steps.
const char TOTAL_TITLE[] = "Transformacion Total ";

}  // namespace

void viewRotationMatrix(const ViewSpec& view, Matrix4& out)
{
    rotationStep(view, true, out);
}

void parallelShearMatrix(const ViewSpec& view, Matrix4& out)
{
    parallelShearStep(view, out);
}

void parallelTranslationMatrix(const ViewSpec& view, Matrix4& out)
{
    parallelTranslationStep(view, out);
}

void parallelScaleMatrix(const ViewSpec& view, Matrix4& out)
{
    parallelScaleStep(view, out);
}

void perspectiveShearMatrix(const ViewSpec& view, Matrix4& out)
{
    perspectiveShearStep(view, out);
}

// With prp.z = 6 and back = -4, d is -10: a depthSign of -1 gives a z factor of 0.1, +1 gives
// -0.1.
void perspectiveScaleMatrix(const ViewSpec& view, float depthSign, Matrix4& out)
{
    perspectiveScaleStep(view, depthSign, out);
}

void perspectiveDivisionMatrix(Matrix4& out)
{
    perspectiveDivisionStep(out);
}

// For prp.z = 6, front = 1 and back = -4 this is 5 / -10 = -0.5.
float textbookFrontDepth(const ViewSpec& view)
{
    return frontDepthIn<float>(view);
}

void textbookDivisionMatrix(const ViewSpec& view, Matrix4& out)
{
    textbookDivisionStep(view, out);
}

void buildViewNormalization(const ViewSpec& view, ProjectionKind kind, ViewNormalization& out)
{
    normalizationSteps(view, kind, NormalizationMethod::Documented, out);
}

void buildTextbookNormalization(const ViewSpec& view, ProjectionKind kind,
                                ViewNormalization& out)
{
    normalizationSteps(view, kind, NormalizationMethod::Textbook, out);
}

void buildNormalization(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method,
                        ViewNormalization& out)
{
    normalizationSteps(view, kind, method, out);
}

// count must not exceed stepCount; a count of 0 gives an empty name, or "M" alone.
std::string runningProductName(const ViewNormalization& normalization, int count,
                               bool withDivision)
{
    std::string name = withDivision ? "M" : "";
    for (int i = count - 1; i >= 0; --i) {
        // The separator waits until name holds something, so two steps under M read "M·R·T1".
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
    // For kind 3 the printed total includes M, though no step report shows it.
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
