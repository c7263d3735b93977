// Decimal arithmetic for verdicts: a student's numbers are decimals, and they are rounded, cut
// and compared as decimals, never by a double's binary noise.
#pragma once

#include <string>

// A decimal as whole units of 10^-DECIMAL_PLACES, in a 128-bit integer (up to about 10^26 in
// magnitude). Twelve places hold every decimal graded (at most six) and its products exactly.
__extension__ typedef __int128 DecimalUnits;
constexpr int DECIMAL_PLACES = 12;

// How a decimal is brought to fewer decimals: half away from zero at an exact tie (the
// rounding of the keys and of --check), half to even at an exact tie (a student's other
// way), or cut toward zero.
enum class Rounding { HalfAway, HalfEven, Cut };

// The decimal that the double x stands for (a student's number read from its text, or a step
// worked in double from the view's decimals): x to 15 significant digits and at most
// DECIMAL_PLACES decimals, so that 0.575 worked as 0.57499999999999996 is 0.575. x is finite.
DecimalUnits decimalOf(double x);

// units as the nearest double.
double doubleOf(DecimalUnits units);

// units rounded to decimals (0 .. DECIMAL_PLACES) by rounding, still in units of
// 10^-DECIMAL_PLACES; tie, when given, is set when units lay exactly halfway.
DecimalUnits roundedTo(DecimalUnits units, int decimals, Rounding rounding = Rounding::HalfAway,
                       bool* tie = nullptr);

// units, a value in units of 10^-places (places from DECIMAL_PLACES to 2 * DECIMAL_PLACES: a
// product of two decimals is exact at 10^-24), rounded to decimals by rounding, in units of
// 10^-DECIMAL_PLACES; tie as for roundedTo.
DecimalUnits roundedFrom(DecimalUnits units, int places, int decimals, Rounding rounding,
                         bool* tie = nullptr);

// units, a value in units of 10^-from, rounded to decimals by rounding, in units of 10^-to
// (decimals <= to, from <= 2 * DECIMAL_PLACES); tie as for roundedTo.
DecimalUnits rescaled(DecimalUnits units, int from, int decimals, int to, Rounding rounding,
                      bool* tie = nullptr);

// rescaled for units below 2^62 in magnitude, from - decimals at most 18 and a result
// within 64 bits, worked in 64 bits.
long long rescaledNarrow(long long units, int from, int decimals, int to, Rounding rounding, bool* tie = nullptr);

// One unit of the decimals-th decimal, in units of 10^-DECIMAL_PLACES.
DecimalUnits decimalUnit(int decimals);

// x (finite) rounded as a decimal to decimals (0 .. DECIMAL_PLACES), half away from zero at an
// exact tie, in whole units of 10^-decimals: 0.575 to 2 decimals is 58, -0.475 is -48.
long long roundedUnits(double x, int decimals);

// x (finite) rounded as roundedUnits rounds it, written with decimals decimals and a point; a
// value that rounds to zero is written without a sign: "0.58", "2.813", "0.000".
std::string roundedText(double x, int decimals);
