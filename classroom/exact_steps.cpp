#include "exact_steps.h"

#include <cmath>

namespace {

constexpr ExactMatrix IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// A vector in double, in whatever frame the caller says.
struct Exact3 {
    double x, y, z;
};

Exact3 cross(Exact3 a, Exact3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// v scaled to unit length; a zero length leaves v as it is, as normalizeVector does.
Exact3 unit(Exact3 v)
{
    double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0 || std::isnan(length)) length = 1;
    return {v.x / length, v.y / length, v.z / length};
}

ExactMatrix translation(double dx, double dy, double dz)
{
    ExactMatrix m = IDENTITY;
    m.e[3] = dx;
    m.e[7] = dy;
    m.e[11] = dz;
    return m;
}

// The view's numbers as written, in double.
struct ExactView {
    Exact3 vrp, vpn, vup, prp;
    double umin, umax, vmin, vmax, front, back;
    double cu() const { return (umax + umin) / 2; }
    double cv() const { return (vmax + vmin) / 2; }
};

ExactView exactView(const WrittenView& w)
{
    const double* n = w.number;
    return {{n[0], n[1], n[2]}, {n[3], n[4], n[5]}, {n[6], n[7], n[8]}, {n[9], n[10], n[11]},
            n[12], n[13], n[14], n[15], n[16], n[17]};
}

// R: rows u, v, n, with u along vup x vpn and v = n x u (viewRotationMatrix).
ExactMatrix rotation(const ExactView& v)
{
    const Exact3 n = unit(v.vpn), u = unit(cross(v.vup, v.vpn)), w = unit(cross(n, u));
    return {{u.x, u.y, u.z, 0, w.x, w.y, w.z, 0, n.x, n.y, n.z, 0, 0, 0, 0, 1}};
}

// R with its rows as the cross products give them, none made unit: n = vpn, u = vup x vpn,
// v = n x u.
ExactMatrix crossedRotation(const ExactView& v)
{
    const Exact3 n = v.vpn, u = cross(v.vup, v.vpn), w = cross(n, u);
    return {{u.x, u.y, u.z, 0, w.x, w.y, w.z, 0, n.x, n.y, n.z, 0, 0, 0, 0, 1}};
}

// The shear along DOP = CW - prp (parallelShearMatrix).
ExactMatrix parallelShear(const ExactView& v)
{
    const double dx = v.cu() - v.prp.x, dy = v.cv() - v.prp.y, dz = -v.prp.z;
    ExactMatrix m = IDENTITY;
    m.e[2] = -dx / dz;
    m.e[6] = -dy / dz;
    return m;
}

// The documented perspective shear, from vrp (perspectiveShearMatrix).
ExactMatrix perspectiveShear(const ExactView& v)
{
    ExactMatrix m = IDENTITY;
    m.e[2] = -(v.cu() - v.vrp.x) / v.vrp.z;
    m.e[6] = -(v.cv() - v.vrp.y) / v.vrp.z;
    return m;
}

ExactMatrix parallelScale(const ExactView& v)
{
    ExactMatrix m = IDENTITY;
    m.e[0] = 2 / (v.umax - v.umin);
    m.e[5] = 2 / (v.vmax - v.vmin);
    m.e[10] = 1 / (v.front - v.back);
    return m;
}

// S of the perspective kinds, d = back - prp.z (perspectiveScaleMatrix).
ExactMatrix perspectiveScale(const ExactView& v, double depthSign)
{
    const double d = v.back - v.prp.z;
    ExactMatrix m = IDENTITY;
    m.e[0] = -2 * v.prp.z / (v.umax - v.umin) / d;
    m.e[5] = -2 * v.prp.z / (v.vmax - v.vmin) / d;
    m.e[10] = depthSign / d;
    return m;
}

// M of the textbook, with zmin = -(front - prp.z) / (back - prp.z) (textbookDivisionMatrix).
ExactMatrix textbookDivision(const ExactView& v)
{
    const double zmin = -(v.front - v.prp.z) / (v.back - v.prp.z);
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 / (1 + zmin), -zmin / (1 + zmin), 0, 0, -1, 0}};
}

void setStep(ExactNormalization& n, const char* title, const char* symbol, const ExactMatrix& m)
{
    n.steps[n.stepCount++] = {title, symbol, m};
}

}  // namespace

void multiplyExact(const ExactMatrix& a, const ExactMatrix& b, ExactMatrix& out)
{
    ExactMatrix product;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.e[4 * i + k] * b.e[4 * k + j];
            product.e[4 * i + j] = sum;
        }
    }
    out = product;
}

ExactMatrix appliedProduct(const ExactMatrix* applied, int count)
{
    ExactMatrix product = applied[0];
    for (int i = 1; i < count; ++i) multiplyExact(applied[i], product, product);
    return product;
}

ExactMatrix exactDivisionMatrix()
{
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 0}};
}

ExactNormalization buildExactNormalization(const WrittenView& view, ProjectionKind kind,
                                           NormalizationMethod method)
{
    const ExactView v = exactView(view);
    ExactNormalization n;
    setStep(n, "Paso 1 T  = ", "T1", translation(-v.vrp.x, -v.vrp.y, -v.vrp.z));
    setStep(n, "Paso 2 R  = ", "R", rotation(v));
    if (kind == PROJ_PARALLEL) {
        setStep(n, "Paso 3 Sh = ", "SH", parallelShear(v));
        setStep(n, "Paso 4 T  = ", "Tpar", translation(-v.cu(), -v.cv(), -v.front));
        setStep(n, "Paso 4 S  = ", "Spar", parallelScale(v));
    } else {
        const bool textbook = method == NormalizationMethod::Textbook;
        const bool toParallel = kind != PROJ_PERSPECTIVE;
        setStep(n, "Paso 3 T  = ", "T2", translation(-v.prp.x, -v.prp.y, -v.prp.z));
        setStep(n, "Paso 4 Sh = ", "SH", textbook ? parallelShear(v) : perspectiveShear(v));
        // The depth scale: +1/d for the documented kind 2, -1/d otherwise.
        setStep(n, "Paso 5 S  = ", "S", perspectiveScale(v, !textbook && !toParallel ? 1 : -1));
        if (textbook && toParallel) setStep(n, "Paso 6 M  = ", "M", textbookDivision(v));
        n.divisionUnreported = !textbook && toParallel;
    }
    ExactMatrix applied[ViewNormalization::MAX_STEPS + 1];
    int count = 0;
    for (int i = 0; i < n.stepCount; ++i) applied[count++] = n.steps[i].matrix;
    if (n.divisionUnreported) applied[count++] = exactDivisionMatrix();
    n.total = appliedProduct(applied, count);
    return n;
}

ExactMatrix unnormalizedRotation(const WrittenView& view)
{
    return crossedRotation(exactView(view));
}
