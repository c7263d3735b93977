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
    if (magnitude < 1e3) return static_cast<DecimalUnits>(std::llround(x * 1e12));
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

DecimalUnits roundedTo(DecimalUnits units, int decimals, Rounding rounding, bool* tie)
{
    return roundedFrom(units, DECIMAL_PLACES, decimals, rounding, tie);
}

DecimalUnits decimalUnit(int decimals)
{
    return powerOfTen(DECIMAL_PLACES - decimals);
}

DecimalUnits roundedFrom(DecimalUnits units, int places, int decimals, Rounding rounding, bool* tie)
{
    const DecimalUnits step = powerOfTen(places - decimals);
    DecimalUnits kept = units / step;  // toward zero
    const DecimalUnits rest = units % step;
    const DecimalUnits twice = 2 * (rest < 0 ? -rest : rest);
    const bool halfway = twice == step;
    if (tie != nullptr) *tie = halfway;
    const bool away = rounding == Rounding::HalfAway ? twice >= step
                      : rounding == Rounding::HalfEven ? twice > step || (halfway && kept % 2 != 0)
                                                       : false;
    if (away) kept += units < 0 ? -1 : 1;
    return kept * powerOfTen(DECIMAL_PLACES - decimals);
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
