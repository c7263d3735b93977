#include "decimals.h"

#include <cmath>
#include <cstdio>

namespace {

// 10^k for k from 0 to 2 * DECIMAL_PLACES, exact.
struct PowersOfTen {
    DecimalUnits power[2 * DECIMAL_PLACES + 1];
    PowersOfTen()
    {
        power[0] = 1;
        for (int k = 1; k <= 2 * DECIMAL_PLACES; ++k) power[k] = 10 * power[k - 1];
    }
};
const PowersOfTen POWERS;

DecimalUnits powerOfTen(int k)
{
    return POWERS.power[k];
}

// The largest magnitude a decimal is held at: 10^26.
constexpr double LARGEST = 1e26;

}  // namespace

DecimalUnits decimalOf(double x)
{
    if (!std::isfinite(x)) return 0;
    const double magnitude = std::fabs(x);
    // Below 1000, x * 10^12 is below 2^53: its nearest integer is x to 12 decimals, within
    // one unit of the double's own rounding, which 15 significant digits leave off anyway.
    // Half away from zero by adding a half and cutting: below 2^50 the sum is exact, as every
    // double there is a multiple of 2^-3 and a half one of 2^-1.
    if (magnitude < 1e3) {
        const double scaled = x * 1e12;
        return static_cast<DecimalUnits>(static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5));
    }
    const double held = std::fmin(magnitude, LARGEST);
    // 15 significant digits: as many decimals as the whole part leaves.
    int wholeDigits = 1;
    while (wholeDigits < 27 && held >= std::pow(10.0, wholeDigits)) ++wholeDigits;
    const int places = wholeDigits >= 15 ? 0 : 15 - wholeDigits;
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.*f", places, held);
    DecimalUnits units = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] >= '0' && text[i] <= '9') units = 10 * units + (text[i] - '0');
    }
    units *= powerOfTen(DECIMAL_PLACES - places);
    return x < 0 ? -units : units;
}

double doubleOf(DecimalUnits units)
{
    // The whole units and the rest apart, each exact enough in double.
    const DecimalUnits scale = powerOfTen(DECIMAL_PLACES);
    const DecimalUnits whole = units / scale, rest = units % scale;
    return static_cast<double>(whole) + static_cast<double>(static_cast<long long>(rest)) / 1e12;
}


DecimalUnits decimalUnit(int decimals)
{
    return powerOfTen(DECIMAL_PLACES - decimals);
}

DecimalUnits roundedFrom(DecimalUnits units, int places, int decimals, Rounding rounding, bool* tie)
{
    return rescaled(units, places, decimals, DECIMAL_PLACES, rounding, tie);
}

namespace {

// The rounding of rescaled in the integers I (64 or 128 bits): units / step, by rounding.
template <class I>
I roundedQuotient(I units, I step, Rounding rounding, bool* tie)
{
    I kept = units / step;  // toward zero
    const I rest = units % step;
    const I twice = 2 * (rest < 0 ? -rest : rest);
    const bool halfway = twice == step;
    if (tie != nullptr) *tie = halfway;
    const bool away = rounding == Rounding::HalfAway ? twice >= step
                      : rounding == Rounding::HalfEven ? twice > step || (halfway && kept % 2 != 0)
                                                       : false;
    if (away) kept += units < 0 ? -1 : 1;
    return kept;
}

#ifndef __EMSCRIPTEN__
// roundedQuotient by 10^CUT in 64 bits, the divisor a constant the compiler divides by fast
// (natively; WebAssembly divides by any divisor alike, and the page is held to its weight).
template <int CUT>
long long roundedByPower(long long units, Rounding rounding, bool* tie)
{
    constexpr long long step = [] {
        long long p = 1;
        for (int i = 0; i < CUT; ++i) p *= 10;
        return p;
    }();
    return roundedQuotient<long long>(units, step, rounding, tie);
}

using RoundedByPower = long long (*)(long long, Rounding, bool*);
constexpr RoundedByPower ROUNDED_BY_POWER[] = {
    roundedByPower<0>,  roundedByPower<1>,  roundedByPower<2>,  roundedByPower<3>,  roundedByPower<4>,
    roundedByPower<5>,  roundedByPower<6>,  roundedByPower<7>,  roundedByPower<8>,  roundedByPower<9>,
    roundedByPower<10>, roundedByPower<11>, roundedByPower<12>, roundedByPower<13>, roundedByPower<14>,
    roundedByPower<15>, roundedByPower<16>, roundedByPower<17>, roundedByPower<18>};
#endif

}  // namespace

long long rescaledNarrow(long long units, int from, int decimals, int to, Rounding rounding, bool* tie)
{
    const int cut = from - decimals;
#ifndef __EMSCRIPTEN__
    const long long kept = ROUNDED_BY_POWER[cut](units, rounding, tie);
#else
    const long long kept = roundedQuotient<long long>(units, static_cast<long long>(powerOfTen(cut)), rounding, tie);
#endif
    return kept * static_cast<long long>(powerOfTen(to - decimals));
}

DecimalUnits rescaled(DecimalUnits units, int from, int decimals, int to, Rounding rounding, bool* tie)
{
    const int cut = from - decimals;
    // Most values of a hand's work fit 64 bits, whose division is many times faster.
    constexpr DecimalUnits WIDE = static_cast<DecimalUnits>(1) << 62;
    const DecimalUnits kept = units > -WIDE && units < WIDE && cut <= 18
                                  ? rescaledNarrow(static_cast<long long>(units), from, decimals, decimals, rounding, tie)
                                  : roundedQuotient<DecimalUnits>(units, powerOfTen(cut), rounding, tie);
    return kept * powerOfTen(to - decimals);
}

DecimalUnits roundedTo(DecimalUnits units, int decimals, Rounding rounding, bool* tie)
{
    // The values graded fit 64 bits, and so does their rounding.
    constexpr DecimalUnits WIDE = static_cast<DecimalUnits>(1) << 62;
    if (units > -WIDE && units < WIDE) {
        return rescaledNarrow(static_cast<long long>(units), DECIMAL_PLACES, decimals, DECIMAL_PLACES, rounding, tie);
    }
    return rescaled(units, DECIMAL_PLACES, decimals, DECIMAL_PLACES, rounding, tie);
}

long long roundedUnits(double x, int decimals)
{
    return static_cast<long long>(roundedTo(decimalOf(x), decimals) / powerOfTen(DECIMAL_PLACES - decimals));
}

std::string roundedText(double x, int decimals)
{
    const long long units = roundedUnits(x, decimals);
    const unsigned long long magnitude = units < 0 ? 0ULL - static_cast<unsigned long long>(units)
                                                   : static_cast<unsigned long long>(units);
    std::string digits = std::to_string(magnitude);
    if (digits.size() <= static_cast<size_t>(decimals)) {
        digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    }
    if (decimals > 0) digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
    return units < 0 ? "-" + digits : digits;
}
