// The normalizing transformation of the synthetic-camera viewing model: from world
// coordinates, through view reference coordinates (u, v, n), into a canonical view volume.
#pragma once

#include "vecmat.h"

#include <string>

// The window on the view plane, in view reference coordinates (u, v).
struct ViewWindow {
    float umin;
    float umax;
    float vmin;
    float vmax;
};

// A view: vrp, vpn and vup in world coordinates (vpn and vup of any non-zero length);
// prp, window, front and back in view reference coordinates (u, v, n).
struct ViewSpec {
    Vector3 vrp;        // view reference point, the origin of (u, v, n)
    Vector3 vpn;        // view-plane normal, the n axis
    Vector3 vup;        // view-up; its projection on the view plane is the v axis
    Vector3 prp;        // projection reference point, the centre of projection
    ViewWindow window;  // the window on the view plane n = 0
    float front;        // front clipping plane, n = F
    float back;         // back clipping plane, n = B
};

// Which canonical volume to normalize into. Any value other than 1 and 2 means 3.
using ProjectionKind = int;
constexpr ProjectionKind PROJ_PARALLEL = 1;
constexpr ProjectionKind PROJ_PERSPECTIVE = 2;
constexpr ProjectionKind PROJ_PERSPECTIVE_TO_PARALLEL = 3;

// The steps, one builder each. Each writes its step matrix into out.

// R: rows u, v, n of the view reference frame, expressed in world coordinates.
void viewRotationMatrix(const ViewSpec& view, Matrix4& out);

// SH for the parallel kind: shears the direction of projection, from the window centre
// to prp, onto the n axis.
void parallelShearMatrix(const ViewSpec& view, Matrix4& out);

// Tpar: moves the window centre to the u = v = 0 axis and the front plane to n = 0.
void parallelTranslationMatrix(const ViewSpec& view, Matrix4& out);

// Spar: scales the sheared parallel volume to x, y in [-1, 1] and a depth of 1.
void parallelScaleMatrix(const ViewSpec& view, Matrix4& out);

// SH for the perspective kinds: its factors are -(cu - vrp.x) / vrp.z and
// -(cv - vrp.y) / vrp.z, from the window centre and the world vrp.
void perspectiveShearMatrix(const ViewSpec& view, Matrix4& out);

// S for the perspective kinds: scales x and y by -2 prp.z / (window size) / d and z by
// depthSign / d, where d = back - prp.z.
void perspectiveScaleMatrix(const ViewSpec& view, float depthSign, Matrix4& out);

// M: keeps x, y and z and sets w = -z, turning the perspective volume into a
// parallel one at the homogeneous division.
void perspectiveDivisionMatrix(Matrix4& out);

// The textbook's normalization (perspective kinds: T1, R, T2, then the parallel shear
// along DOP = CW - prp, S with depth scale -1/d, and for kind 3 this M). Kind 1 and the
// first three steps are the builders above; the shear is parallelShearMatrix and the scale
// perspectiveScaleMatrix(view, -1, out).

// zmin = -(front - prp.z) / (back - prp.z): where S puts the front plane, the back
// plane going to -1.
float textbookFrontDepth(const ViewSpec& view);

// M of the textbook: rows (1,0,0,0), (0,1,0,0), (0,0,1/(1+zmin), -zmin/(1+zmin)),
// (0,0,-1,0). After the division by w = -z it takes the front plane to z = 0 and the back
// plane to z = -1, and the perspective volume onto the canonical parallel one.
void textbookDivisionMatrix(const ViewSpec& view, Matrix4& out);

// Which formulas build the steps: the documented ones (computeViewTransform) or the
// textbook's.
enum class NormalizationMethod { Documented, Textbook };

// The reported steps of one normalization and their product, side by side, so that the
// reports, the pictures and the hand-off to GL read the same matrices.
struct ViewNormalization {
    struct Step {
        const char* title;   // as printed, e.g. "Paso 4 Sh = "
        const char* symbol;  // its name in a product, e.g. "SH"
        Matrix4 matrix;
    };
    static constexpr int MAX_STEPS = 6;
    Step steps[MAX_STEPS];  // in the order they are applied; stepCount of them are used
    int stepCount;
    // steps[stepCount - 1] * ... * steps[0]. For the documented kind 3 the unreported
    // division matrix M sits on top of that.
    Matrix4 total;
    // Whether total carries M and is therefore read after the division by w.
    bool dividesByW;
    // Whether that M is not among the steps (the documented kind 3).
    bool divisionUnreported;
};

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
