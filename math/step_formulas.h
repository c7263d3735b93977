// The steps of the normalization, written once over the scalar: viewing.cpp builds the float
// reports of them and the checker its exact steps in double, from the view's numbers as
// written. Each factor is evaluated in the Scalar, left to right, and rounded once as it is
// stored, so that in float the reports keep every rounding they print.
#pragma once

#include "vector_formulas.h"
#include "viewing.h"

// CW, the centre of the window on the view plane (n = 0), in view reference coordinates.
template <typename Scalar>
BasicVector3<Scalar> windowCentreOf(const BasicViewWindow<Scalar>& w)
{
    return {(w.umax + w.umin) / Scalar(2), (w.vmax + w.vmin) / Scalar(2), Scalar(0)};
}

// T1: moves the view reference point to the origin (world coordinates).
template <typename Scalar>
void vrpTranslationStep(const BasicViewSpec<Scalar>& view, BasicMatrix4<Scalar>& out)
{
    translation4(-view.vrp.x, -view.vrp.y, -view.vrp.z, out);
}

// R with rows u, v, n (world): n along vpn, u along vup x vpn (the raw vpn, which only
// changes the length), v = n x u; each made unit as it is formed when unitRows.
template <typename Scalar>
void rotationStep(const BasicViewSpec<Scalar>& view, bool unitRows, BasicMatrix4<Scalar>& out)
{
    BasicVector3<Scalar> n = view.vpn;
    BasicVector3<Scalar> u = cross(view.vup, view.vpn);
    if (unitRows) {
        n = unitVector(n);
        u = unitVector(u);
    }
    BasicVector3<Scalar> v = cross(n, u);
    if (unitRows) {
        v = unitVector(v);
    }
    out = BasicMatrix4<Scalar>{{u.x, u.y, u.z, 0,
                                v.x, v.y, v.z, 0,
                                n.x, n.y, n.z, 0,
                                0,   0,   0,   1}};
}

// T2: moves the centre of projection (view reference coordinates) to the origin.
template <typename Scalar>
void prpTranslationStep(const BasicViewSpec<Scalar>& view, BasicMatrix4<Scalar>& out)
{
    translation4(-view.prp.x, -view.prp.y, -view.prp.z, out);
}

// The shear along DOP = CW - prp onto the n axis: -DOP.x / DOP.z and -DOP.y / DOP.z.
template <typename Scalar>
void parallelShearStep(const BasicViewSpec<Scalar>& view, BasicMatrix4<Scalar>& out)
{
    const BasicVector3<Scalar> cw = windowCentreOf(view.window);
    const BasicVector3<Scalar> dop{cw.x - view.prp.x, cw.y - view.prp.y, cw.z - view.prp.z};
    out = identity4<Scalar>();
    out.e[2] = -dop.x / dop.z;
    out.e[6] = -dop.y / dop.z;
}

// Tpar: moves the window centre to the u = v = 0 axis and the front plane to n = 0.
template <typename Scalar>
void parallelTranslationStep(const BasicViewSpec<Scalar>& view, BasicMatrix4<Scalar>& out)
{
    const BasicViewWindow<Scalar>& w = view.window;
    translation4(-(w.umax + w.umin) / Scalar(2), -(w.vmax + w.vmin) / Scalar(2), -view.front,
                 out);
}

// Spar: x, y by 2 / (window size), z by 1 / (front - back): the sheared parallel volume to
// x, y in [-1, 1] and a depth of 1.
template <typename Scalar>
void parallelScaleStep(const BasicViewSpec<Scalar>& view, BasicMatrix4<Scalar>& out)
{
    const BasicViewWindow<Scalar>& w = view.window;
    out = identity4<Scalar>();
    out.e[0] = Scalar(2) / (w.umax - w.umin);
    out.e[5] = Scalar(2) / (w.vmax - w.vmin);
    out.e[10] = Scalar(1) / (view.front - view.back);
}

// The documented perspective shear: -(cu - vrp.x) / vrp.z and -(cv - vrp.y) / vrp.z, from
// the window centre and the world vrp.
template <typename Scalar>
void perspectiveShearStep(const BasicViewSpec<Scalar>& view, BasicMatrix4<Scalar>& out)
{
    const BasicVector3<Scalar> cw = windowCentreOf(view.window);
    out = identity4<Scalar>();
    out.e[2] = -(cw.x - view.vrp.x) / view.vrp.z;
    out.e[6] = -(cw.y - view.vrp.y) / view.vrp.z;
}

// S of the perspective kinds: x, y by (prp.z * -2) / (window size) / d, z by depthSign / d,
// where d = -prp.z + back is the back plane's depth seen from the centre of projection.
template <typename Scalar>
void perspectiveScaleStep(const BasicViewSpec<Scalar>& view, Scalar depthSign,
                          BasicMatrix4<Scalar>& out)
{
    const BasicViewWindow<Scalar>& w = view.window;
    const Scalar d = -view.prp.z + view.back;
    out = identity4<Scalar>();
    out.e[0] = (view.prp.z * Scalar(-2)) / (w.umax - w.umin) / d;
    out.e[5] = (view.prp.z * Scalar(-2)) / (w.vmax - w.vmin) / d;
    out.e[10] = depthSign / d;
}

// M of the documented kind 3: keeps x, y and z and sets w = -z, turning the perspective
// volume into a parallel one at the homogeneous division.
template <typename Scalar>
void perspectiveDivisionStep(BasicMatrix4<Scalar>& out)
{
    out = BasicMatrix4<Scalar>{{1, 0, 0, 0,
                                0, 1, 0, 0,
                                0, 0, 1, 0,
                                0, 0, -1, 0}};
}

// zmin = -(front - prp.z) / (back - prp.z), worked in Result: where S puts the front plane,
// the back plane going to -1.
template <typename Result, typename Scalar>
Result frontDepthIn(const BasicViewSpec<Scalar>& view)
{
    return -(Result(view.front) - view.prp.z) / (Result(view.back) - view.prp.z);
}

// M of the textbook: rows (1,0,0,0), (0,1,0,0), (0,0,1/(1+zmin), -zmin/(1+zmin)), (0,0,-1,0);
// after the division by w = -z, the front plane at z = 0 and the back plane at z = -1.
template <typename Scalar>
void textbookDivisionStep(const BasicViewSpec<Scalar>& view, BasicMatrix4<Scalar>& out)
{
    const Scalar zmin = frontDepthIn<Scalar>(view);
    out = BasicMatrix4<Scalar>{{1, 0, 0, 0,
                                0, 1, 0, 0,
                                0, 0, Scalar(1) / (Scalar(1) + zmin), -zmin / (Scalar(1) + zmin),
                                0, 0, -1, 0}};
}

// Appends a step titled and named so to n and gives its matrix, to be written.
template <typename Scalar>
BasicMatrix4<Scalar>& nextStep(BasicNormalization<Scalar>& n, const char* title,
                               const char* symbol)
{
    typename BasicNormalization<Scalar>::Step& step = n.steps[n.stepCount++];
    step.title = title;
    step.symbol = symbol;
    return step.matrix;
}

// n = the steps of method for kind (any kind other than 1 and 2 is 3) and their total,
// steps[stepCount - 1] * ... * steps[0], with the documented kind 3's unreported M on top.
// The textbook's perspective kinds: T1, R, T2, the shear along DOP, S with depth scale -1/d,
// and for kind 3 its M reported as a sixth step.
template <typename Scalar>
void normalizationSteps(const BasicViewSpec<Scalar>& view, ProjectionKind kind,
                        NormalizationMethod method, BasicNormalization<Scalar>& n)
{
    const bool textbook = method == NormalizationMethod::Textbook;
    const bool toParallel = kind != PROJ_PARALLEL && kind != PROJ_PERSPECTIVE;
    n.stepCount = 0;
    vrpTranslationStep(view, nextStep(n, "Paso 1 T  = ", "T1"));
    rotationStep(view, true, nextStep(n, "Paso 2 R  = ", "R"));
    if (kind == PROJ_PARALLEL) {
        parallelShearStep(view, nextStep(n, "Paso 3 Sh = ", "SH"));
        // Translation and scale are both reported as the fourth step.
        parallelTranslationStep(view, nextStep(n, "Paso 4 T  = ", "Tpar"));
        parallelScaleStep(view, nextStep(n, "Paso 4 S  = ", "Spar"));
    } else {
        prpTranslationStep(view, nextStep(n, "Paso 3 T  = ", "T2"));
        // The textbook shears along DOP, as kind 1 does; the documented shear is from vrp.
        BasicMatrix4<Scalar>& shear = nextStep(n, "Paso 4 Sh = ", "SH");
        if (textbook) {
            parallelShearStep(view, shear);
        } else {
            perspectiveShearStep(view, shear);
        }
        // The depth scale: +1/d for the documented kind 2; -1/d, the back plane to z = -1,
        // for the others.
        const Scalar depthSign = textbook || toParallel ? Scalar(-1) : Scalar(1);
        perspectiveScaleStep(view, depthSign, nextStep(n, "Paso 5 S  = ", "S"));
        if (textbook && toParallel) {
            textbookDivisionStep(view, nextStep(n, "Paso 6 M  = ", "M"));
        }
    }
    n.dividesByW = toParallel;
    n.divisionUnreported = toParallel && !textbook;
    n.total = n.steps[0].matrix;
    for (int i = 1; i < n.stepCount; ++i) {
        multiply4(n.steps[i].matrix, n.total, n.total);
    }
    if (n.divisionUnreported) {
        BasicMatrix4<Scalar> division;
        perspectiveDivisionStep(division);
        multiply4(division, n.total, n.total);
    }
}
