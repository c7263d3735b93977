// The steps of the normalization in double, for grading: the formulas of math/viewing
// (step_formulas.h), worked from the view's numbers as they were written, so that a student's
// hand work is judged against the exact values and not against the float reports' own
// rounding.
#pragma once

#include "viewing.h"
#include "written_view.h"

using ExactMatrix = BasicMatrix4<double>;

// out = a * b (b applied first); out may name either operand.
void multiplyExact(const ExactMatrix& a, const ExactMatrix& b, ExactMatrix& out);

// The product of matrices listed in the order they are applied: the first on the right.
ExactMatrix appliedProduct(const ExactMatrix* applied, int count);

// The normalization of ViewNormalization in double: the same steps, titles and symbols in
// the same order, and their total, M of the documented kind 3 applied but not reported.
using ExactNormalization = BasicNormalization<double>;

// M of the documented kind 3: keeps x, y, z and sets w = -z.
ExactMatrix exactDivisionMatrix();

// The documented or the textbook's steps of view for kind, in double, from view's numbers as
// they were written.
ExactNormalization buildExactNormalization(const WrittenView& view, ProjectionKind kind,
                                           NormalizationMethod method);

// R of view as a student who never makes a row unit writes it: n = vpn, u = vup x vpn and
// v = n x u as they come.
ExactMatrix unnormalizedRotation(const WrittenView& view);
