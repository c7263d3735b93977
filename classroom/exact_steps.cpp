/*
 * Works the normalization in double by handing written numbers to the shared step formulas, and
 * multiplies the resulting matrices; nothing is kept between calls.
 */
#include "exact_steps.h"

#include "step_formulas.h"

namespace {

// The view's numbers as written, in double.
BasicViewSpec<double> exactView(const WrittenView& w)
{
    const double* n = w.number;
    // Filled by position, so the eighteen numbers must stand in the member order of BasicViewSpec.
    return {{n[0], n[1], n[2]}, {n[3], n[4], n[5]}, {n[6], n[7], n[8]}, {n[9], n[10], n[11]},
            {n[12], n[13], n[14], n[15]}, n[16], n[17]};
}

}  // namespace

void multiplyExact(const ExactMatrix& a, const ExactMatrix& b, ExactMatrix& out)
{
    multiply4(a, b, out);
}

ExactMatrix appliedProduct(const ExactMatrix* applied, int count)
{
    // Read before the loop, so count must be at least 1.
    ExactMatrix product = applied[0];
    // Each later matrix goes on the left, and product is both operand and result.
    for (int i = 1; i < count; ++i) multiplyExact(applied[i], product, product);
    return product;
}

ExactMatrix exactDivisionMatrix()
{
    ExactMatrix m;
    perspectiveDivisionStep(m);
    return m;
}

ExactNormalization buildExactNormalization(const WrittenView& view, ProjectionKind kind,
                                           NormalizationMethod method)
{
    ExactNormalization n;
    normalizationSteps(exactView(view), kind, method, n);
    return n;
}

ExactMatrix unnormalizedRotation(const WrittenView& view)
{
    ExactMatrix m;
    rotationStep(exactView(view), false, m);
    return m;
}
