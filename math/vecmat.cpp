#include "vecmat.h"

#include "vector_formulas.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

Vector3 crossProduct(Vector3 a, Vector3 b)
{
    return cross(a, b);
}

float squaredLength(Vector3 v)
{
    return lengthSquared(v);
}

Vector3 normalizeVector(Vector3 v)
{
    return unitVector(v);
}

void multiplyMatrix4(Matrix4 a, Matrix4 b, Matrix4& out)
{
    multiply4(a, b, out);
}

void translationMatrix(float dx, float dy, float dz, Matrix4& out)
{
    translation4(dx, dy, dz, out);
}

void toGlMatrix(const Matrix4& m, GlMatrix& out)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.e[4 * c + r] = m.e[4 * r + c];
        }
    }
}

int formatReportValue(float value, char* out)
{
    // Negated zeros are common (-vrp.y with vrp.y = 0); a reader checking by hand
    // expects 0.000000 there. Only an exact zero loses its sign: -1e-7 still
    // prints as -0.000000.
    if (value == 0.0f) {
        std::memcpy(out, "0.000000", 8);
        return 8;
    }
    // printf's "%f" is the float's exact binary value times 10^6, rounded half to even
    // to an integer. |value| = m * 2^e with m a 24-bit integer, so for all but huge
    // values that rounding is done exactly in 64-bit integers: m * 10^6 < 2^44.
    // Infinities and NaN: printf's own text. They are turned away before the mantissa is
    // taken, since converting a NaN to an integer is undefined.
    if (!std::isfinite(value)) {
        return std::snprintf(out, REPORT_VALUE_MAX, "%f", static_cast<double>(value));
    }
    int exponent = 0;
    const float fraction = std::frexp(std::fabs(value), &exponent);
    const uint64_t m = static_cast<uint64_t>(std::ldexp(fraction, 24));
    const int e = exponent - 24;
    const uint64_t n = m * 1000000u;
    uint64_t scaled = 0;  // round(|value| * 10^6)
    if (e > 20) {
        // Values from about 1.7e13 up: printf's own text.
        return std::snprintf(out, REPORT_VALUE_MAX, "%f", static_cast<double>(value));
    } else if (e >= 0) {
        scaled = n << e;
    } else if (-e < 64) {
        const int k = -e;
        const uint64_t remainder = n & ((uint64_t{1} << k) - 1);
        const uint64_t half = uint64_t{1} << (k - 1);
        scaled = n >> k;
        if (remainder > half || (remainder == half && (scaled & 1) != 0)) {
            ++scaled;
        }
    }  // else below 2^-40: rounds to 0, and prints -0.000000 if negative

    char* p = out;
    if (value < 0) {
        *p++ = '-';
    }
    uint64_t whole = scaled / 1000000u, decimals = scaled % 1000000u;
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (count > 0) {
        *p++ = reversed[--count];
    }
    *p++ = '.';
    for (int d = 5; d >= 0; --d) {
        p[d] = static_cast<char>('0' + decimals % 10);
        decimals /= 10;
    }
    return static_cast<int>(p + 6 - out);
}

namespace {

const char REPORT_BANNER[] = "****************************************\n";

// The longest text of a report's four rows: sixteen values and their spaces, five newlines.
constexpr int REPORT_ROWS_MAX = 16 * (REPORT_VALUE_MAX + 1) + 5;

// Writes the report's rows into out, each value followed by a space, after an empty line;
// returns the length.
int formatReportRows(const Matrix4& m, char* out)
{
    char* p = out;
    for (int i = 0; i < 16; ++i) {
        if (i % 4 == 0) {
            *p++ = '\n';
        }
        p += formatReportValue(m.e[i], p);
        *p++ = ' ';
    }
    *p++ = '\n';
    return static_cast<int>(p - out);
}

}  // namespace

void printMatrixReport(const char* title, const Matrix4& m)
{
    std::fputs(REPORT_BANNER, stdout);
    std::fputs(title, stdout);
    std::fputc('\n', stdout);
    std::fputs(REPORT_BANNER, stdout);
    // The four rows formatted in one buffer and written at once: a redraw prints 96
    // values, and this is most of its console cost.
    char rows[REPORT_ROWS_MAX];
    std::fwrite(rows, 1, static_cast<size_t>(formatReportRows(m, rows)), stdout);
}

void appendMatrixReport(const char* title, const Matrix4& m, std::string& out)
{
    char rows[REPORT_ROWS_MAX];
    const int length = formatReportRows(m, rows);
    out.append(REPORT_BANNER).append(title).append("\n").append(REPORT_BANNER);
    out.append(rows, static_cast<size_t>(length));
}
