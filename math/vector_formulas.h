// The vector and matrix formulas, written once over the scalar: vecmat.cpp makes the float
// toolkit of them and the checker's exact steps use them in double. Each operation is done in
// the Scalar, in the order written, so that the float reports keep every rounding they print.
#pragma once

#include "vecmat.h"

#include <cmath>

// a x b, right-handed; y is formed as (-a.x)*b.z + a.z*b.x.
template <typename Scalar>
BasicVector3<Scalar> cross(BasicVector3<Scalar> a, BasicVector3<Scalar> b)
{
    BasicVector3<Scalar> r;
    r.x = a.y * b.z - a.z * b.y;
    r.y = (-a.x) * b.z + a.z * b.x;
    r.z = a.x * b.y - a.y * b.x;
    return r;
}

// x² + y² + z², accumulated one component at a time (x first), as a hand calculation
// storing each partial sum would.
template <typename Scalar>
Scalar lengthSquared(BasicVector3<Scalar> v)
{
    Scalar sum = v.x * v.x;
    sum = v.y * v.y + sum;
    sum = v.z * v.z + sum;
    return sum;
}

// v over the square root of lengthSquared(v), the root taken in double and rounded to the
// Scalar; a zero or not-a-number length divides by 1, so the zero vector stays zero and a
// vector with a NaN component comes back unchanged.
template <typename Scalar>
BasicVector3<Scalar> unitVector(BasicVector3<Scalar> v)
{
    Scalar length = static_cast<Scalar>(std::sqrt(static_cast<double>(lengthSquared(v))));
    if (length == 0 || std::isnan(length)) {
        length = 1;
    }
    return BasicVector3<Scalar>{v.x / length, v.y / length, v.z / length};
}

// The 4x4 identity.
template <typename Scalar>
constexpr BasicMatrix4<Scalar> identity4()
{
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// out = a * b (b applied first), each sum from +0 adding k = 0..3. The operands arrive by
// value, so out may name either of them.
template <typename Scalar>
void multiply4(BasicMatrix4<Scalar> a, BasicMatrix4<Scalar> b, BasicMatrix4<Scalar>& out)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // From +0, so a -0 element of an identity product comes out +0.
            Scalar sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum = a.e[4 * i + k] * b.e[4 * k + j] + sum;
            }
            out.e[4 * i + j] = sum;
        }
    }
}

// out = the identity with column 3 = (dx, dy, dz, 1): moves points by (dx, dy, dz).
template <typename Scalar>
void translation4(Scalar dx, Scalar dy, Scalar dz, BasicMatrix4<Scalar>& out)
{
    out = identity4<Scalar>();
    out.e[3] = dx;
    out.e[7] = dy;
    out.e[11] = dz;
}
