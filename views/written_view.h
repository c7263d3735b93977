// A view's numbers as they were written: the decimals of the view file or the flags, in
// double, beside the floats the reports work in. A float keeps about 7 significant digits,
// so "vrp 1234567.891 0 0" reads as the float 1234567.875; grading works from 1234567.891.
#pragma once

#include "viewing.h"

// The eighteen numbers of a view in double, in ViewSpec's order: vrp, vpn, vup and prp
// (x, y, z each), then the window's umin, umax, vmin, vmax, then front and back.
constexpr int VIEW_NUMBER_COUNT = 18;
struct WrittenView {
    double number[VIEW_NUMBER_COUNT];
};

// The float value as the decimal it was read from: the shortest decimal that reads back as
// the same float (28.2f gives 28.2, not 28.1999998), in double.
double writtenValue(float value);

// view's numbers as written: each number of asRead that reads as view's float, the decimal
// the reader wrote (1234567.891 for the float 1234567.875), and for any other (a number
// changed since it was read, or never read, or a double halfway between two floats, which
// has lost which of them the decimal was nearer) the float's writtenValue. Any decimal that
// reads back as one of these doubles reads back as view's float too.
WrittenView writtenView(const ViewSpec& view, const WrittenView& asRead);

// view's numbers as the shortest decimals of its floats, for a view that was never text.
WrittenView writtenView(const ViewSpec& view);
