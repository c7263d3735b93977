// The normalizing transformation of the synthetic-camera viewing model: from world
// coordinates, through view reference coordinates (u, v, n), into a canonical view volume.
#pragma once

#include "vecmat.h"

#include <string>

// The window on the view plane, in view reference coordinates (u, v).
template <typename Scalar>
struct BasicViewWindow {
    Scalar umin;
    Scalar umax;
    Scalar vmin;
    Scalar vmax;
};
using ViewWindow = BasicViewWindow<float>;

// A view: vrp, vpn and vup in world coordinates (vpn and vup of any non-zero length);
// prp, window, front and back in view reference coordinates (u, v, n). In float for the
// reports; in double, the numbers as written, for the checker.
template <typename Scalar>
struct BasicViewSpec {
    BasicVector3<Scalar> vrp;        // view reference point, the origin of (u, v, n)
    BasicVector3<Scalar> vpn;        // view-plane normal, the n axis
    BasicVector3<Scalar> vup;        // view-up; its projection on the view plane is the v axis
    BasicVector3<Scalar> prp;        // projection reference point, the centre of projection
    BasicViewWindow<Scalar> window;  // the window on the view plane n = 0
    Scalar front;                    // front clipping plane, n = F
    Scalar back;                     // back clipping plane, n = B
};
using ViewSpec = BasicViewSpec<float>;

// Which canonical volume to normalize into. Any value other than 1 and 2 means 3.
using ProjectionKind = int;
constexpr ProjectionKind PROJ_PARALLEL = 1;
constexpr ProjectionKind PROJ_PERSPECTIVE = 2;
constexpr ProjectionKind PROJ_PERSPECTIVE_TO_PARALLEL = 3;

// The steps in float, one builder each, each writing its step matrix into out: the formulas
// of step_formulas.h, named there in the comment.

void viewRotationMatrix(const ViewSpec& view, Matrix4& out);            // rotationStep, unit rows
void parallelShearMatrix(const ViewSpec& view, Matrix4& out);           // parallelShearStep
void parallelTranslationMatrix(const ViewSpec& view, Matrix4& out);     // parallelTranslationStep
void parallelScaleMatrix(const ViewSpec& view, Matrix4& out);           // parallelScaleStep
void perspectiveShearMatrix(const ViewSpec& view, Matrix4& out);        // perspectiveShearStep
void perspectiveScaleMatrix(const ViewSpec& view, float depthSign,
                            Matrix4& out);                              // perspectiveScaleStep
void perspectiveDivisionMatrix(Matrix4& out);                           // perspectiveDivisionStep
float textbookFrontDepth(const ViewSpec& view);                         // frontDepthIn
void textbookDivisionMatrix(const ViewSpec& view, Matrix4& out);        // textbookDivisionStep

// Which formulas build the steps: the documented ones (computeViewTransform) or the
// textbook's.
enum class NormalizationMethod { Documented, Textbook };

// The reported steps of one normalization and their product, side by side, so that the
// reports, the pictures and the hand-off to GL read the same matrices; in double, the
// checker's exact steps of the same view.
template <typename Scalar>
struct BasicNormalization {
    struct Step {
        const char* title;   // as printed, e.g. "Paso 4 Sh = "
        const char* symbol;  // its name in a product, e.g. "SH"
        BasicMatrix4<Scalar> matrix;
    };
    static constexpr int MAX_STEPS = 6;
    Step steps[MAX_STEPS];  // in the order they are applied; stepCount of them are used
    int stepCount;
    // steps[stepCount - 1] * ... * steps[0]. For the documented kind 3 the unreported
    // division matrix M sits on top of that.
    BasicMatrix4<Scalar> total;
    // Whether total carries M and is therefore read after the division by w.
    bool dividesByW;
    // Whether that M is not among the steps (the documented kind 3).
    bool divisionUnreported;
};
using ViewNormalization = BasicNormalization<float>;

// Builds the documented steps that kind selects and composes them; prints nothing.
void buildViewNormalization(const ViewSpec& view, ProjectionKind kind, ViewNormalization& out);

// Builds the textbook's steps that kind selects (six of them for kind 3, M reported as
// "Paso 6 M  = ") and composes them; prints nothing.
void buildTextbookNormalization(const ViewSpec& view, ProjectionKind kind,
                                ViewNormalization& out);

// The documented or the textbook's normalization of view.
void buildNormalization(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method,
                        ViewNormalization& out);

// The product of the first count steps written out, the last applied on the left:
// "SH·T2·R·T1"; with withDivision the unreported M heads it.
std::string runningProductName(const ViewNormalization& normalization, int count,
                               bool withDivision);

// Writes the reports to stdout: the steps in order, then "Transformacion Total ".
void printViewNormalization(const ViewNormalization& normalization);

// The bytes that printViewNormalization writes, as a string.
std::string viewNormalizationText(const ViewNormalization& normalization);

// The three normalizations. Each builds its steps, composes them, writes the total
// column-major into out, then prints the six reports.
void normalizeParallel(const ViewSpec& view, GlMatrix& out);
void normalizePerspective(const ViewSpec& view, GlMatrix& out);
void normalizePerspectiveToParallel(const ViewSpec& view, GlMatrix& out);

// Runs the normalization that kind selects: 1 parallel, 2 perspective, anything else
// perspective followed by the division matrix.
void computeViewTransform(const ViewSpec& view, ProjectionKind kind, GlMatrix& out);
