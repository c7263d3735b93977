#include "written_view.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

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
            // Rounded as %g rounds, half to even. At a tie neither neighbour is taken below:
            // a whole v that is unit / 2 = 2^(j-1) 5^j past a multiple of unit = 10^j has no
            // bit under 2^(j-1), so both lie 5^j ulps or more away, and with a fraction v is
            // below 2^24, its ulp at most 1/2, both at least 4 away.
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

WrittenView writtenView(const ViewSpec& view, const WrittenView& asRead)
{
    static_assert(sizeof(ViewSpec) == VIEW_NUMBER_COUNT * sizeof(float),
                  "ViewSpec is its eighteen floats");
    float floats[VIEW_NUMBER_COUNT];
    std::memcpy(floats, &view, sizeof floats);
    WrittenView out{};
    for (int i = 0; i < VIEW_NUMBER_COUNT; ++i) {
        // The double rounded to float is the float the decimal gave, and any decimal that
        // reads back as the double reads as that float too, but where the double lies
        // halfway between two floats (1048576.06250000000001 reads as the float 1048576.125
        // and the double 1048576.0625): there the float's own decimal is taken, as for a
        // number changed since it was read. -0 is not 0: the sign is the reader's too.
        const double read = asRead.number[i];
        const bool same = static_cast<float>(read) == floats[i] &&
                          std::signbit(read) == std::signbit(floats[i]) &&
                          !halfwayBetweenFloats(read);
        out.number[i] = same ? read : writtenValue(floats[i]);
    }
    return out;
}

WrittenView writtenView(const ViewSpec& view)
{
    return writtenView(view, WrittenView{});
}
