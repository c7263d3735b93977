#include "exact_steps.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr ExactMatrix IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// A vector in double, in whatever frame the caller says.
struct Exact3 {
    double x, y, z;
};

Exact3 written(Vector3 v)
{
    return {writtenValue(v.x), writtenValue(v.y), writtenValue(v.z)};
}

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

ExactView exactView(const ViewSpec& v)
{
    return {written(v.vrp),          written(v.vpn),          written(v.vup),
            written(v.prp),          writtenValue(v.window.umin), writtenValue(v.window.umax),
            writtenValue(v.window.vmin), writtenValue(v.window.vmax), writtenValue(v.front),
            writtenValue(v.back)};
}

// R: rows u, v, n, with u along vup x vpn and v = n x u (viewRotationMatrix).
ExactMatrix rotation(const ExactView& v)
{
    const Exact3 n = unit(v.vpn), u = unit(cross(v.vup, v.vpn)), w = unit(cross(n, u));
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

namespace {

// The shortest decimal as writtenValue finds it, by printing with %g and reading back
// (fast_float rounds as strtof and strtod do).
double writtenValueByText(float value)
{
    // %g with 1 to 9 significant digits: 9 always reads back to the same float.
    char text[64];
    for (int digits = 1; digits <= 9; ++digits) {
        const int length = std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        float asFloat = 0;
        fast_float::from_chars(text, text + length, asFloat);
        if (asFloat == value) {
            double asDouble = 0;
            fast_float::from_chars(text, text + length, asDouble);
            return asDouble;
        }
    }
    return value;
}

// 10^k, exact in double, for k from 0 to 15.
double powerOfTen(int k)
{
    static constexpr double POWERS[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    return POWERS[static_cast<unsigned>(k) & 15u];
}

// m * 10^power (power from -12 to 15) as strtod reads the decimal: m and the power of ten
// are exact doubles, so one correctly rounded product or division gives it.
double decimalDouble(int64_t m, int power)
{
    const double mantissa = static_cast<double>(m);
    return power >= 0 ? mantissa * powerOfTen(power) : mantissa / powerOfTen(-power);
}

// Whether d lies halfway between two floats, where rounding it again to float may differ
// from rounding the decimal once: its significand needs 25 bits, not 24.
bool halfwayBetweenFloats(double d)
{
    int exponent = 0;
    const double scaled = std::ldexp(std::frexp(d, &exponent), 25);
    return scaled == std::trunc(scaled) && static_cast<double>(static_cast<float>(d)) != d;
}

}  // namespace

double writtenValue(float value)
{
    const double v = std::fabs(static_cast<double>(value));
    // Beyond 10^-12 .. 10^15 (and 0, infinities, NaN) the printed text decides.
    if (!(v >= 1e-12 && v < 1e15)) return value == 0 ? static_cast<double>(value) : writtenValueByText(value);
    // The same search as writtenValueByText, done in integers: %.*g rounds the exact value
    // to `digits` significant digits, half to even; e is the power of ten of its first digit.
    int e = 0;
    while (e < 14 && powerOfTen(e + 1) <= v) ++e;
    // Below 1, v * 10^k is exact for k <= 12 (see below), where 10^-k would not be.
    while (e <= 0 && e > -12 && v * powerOfTen(-e) < 1) --e;
    if (e < 0 && v * powerOfTen(-e) < 1) return writtenValueByText(value);
    const int64_t whole = static_cast<int64_t>(v);
    const double fraction = v - static_cast<double>(whole);  // exact: v's bits below the point
    for (int digits = 1; digits <= 9; ++digits) {
        const int places = digits - 1 - e;  // decimals kept: negative rounds to tens, hundreds...
        int64_t m = 0;
        if (places >= 0) {
            // v has 24 significant bits and 10^places = 2^places 5^places, 5^12 < 2^28: the
            // product has at most 52 bits and is exact, so nearbyint rounds it half to even.
            if (places > 12) return writtenValueByText(value);
            m = static_cast<int64_t>(std::nearbyint(v * powerOfTen(places)));
        } else {
            const int64_t unit = static_cast<int64_t>(powerOfTen(-places));
            const int64_t rest = whole % unit, half = unit / 2;
            m = whole / unit;
            if (rest > half || (rest == half && (fraction > 0 || m % 2 == 1))) ++m;
        }
        const double candidate = decimalDouble(m, -places);
        if (halfwayBetweenFloats(candidate)) return writtenValueByText(value);
        if (static_cast<float>(candidate) == static_cast<float>(v)) {
            return value < 0 ? -candidate : candidate;
        }
    }
    return writtenValueByText(value);
}

ExactMatrix exactDivisionMatrix()
{
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 0}};
}

ExactNormalization buildExactNormalization(const ViewSpec& view, ProjectionKind kind,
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
