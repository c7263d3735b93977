// Vectors, 4x4 matrices and the console report of a matrix.
//
// Everything is single precision and every stored value is rounded to float,
// so that the printed digits are the ones a float pipeline produces.
#pragma once

#include <string>

// Three floats x, y, z: a point or a direction, in whatever frame the caller says.
struct Vector3 {
    float x;
    float y;
    float z;
};

// A 4x4 matrix, row-major: element (r, c) is at e[4*r + c].
// It acts on column vectors, p' = M * p, so a translation sits in column 3
// (e[3], e[7], e[11]) and row 3 (e[12..15]) is the homogeneous row.
// The product a * b applies b first, then a.
struct Matrix4 {
    float e[16];
};

// The same sixteen numbers column-major, element (r, c) at e[4*c + r]: the layout
// glLoadMatrixf takes. A distinct type, so that it can only come from toGlMatrix and a
// row-major matrix can never be handed to GL untransposed.
struct GlMatrix {
    float e[16];
};

// a x b, right-handed; y is formed as (-a.x)*b.z + a.z*b.x.
Vector3 crossProduct(Vector3 a, Vector3 b);

// x² + y² + z², accumulated in float one component at a time (x first), as a hand
// calculation with float storage would.
float squaredLength(Vector3 v);

// v scaled to unit length, by the square root of squaredLength(v); a zero or not-a-number
// length divides by 1, so the zero vector stays zero and a vector with a NaN component comes
// back unchanged.
Vector3 normalizeVector(Vector3 v);

// out = a * b (b applied first). The operands arrive by value, so out may name either
// of them without corrupting the product while it is being written.
void multiplyMatrix4(Matrix4 a, Matrix4 b, Matrix4& out);

// out = the identity with column 3 = (dx, dy, dz, 1): moves points by (dx, dy, dz).
void translationMatrix(float dx, float dy, float dz, Matrix4& out);

// out = the transpose of the row-major m, ready for glLoadMatrixf.
void toGlMatrix(const Matrix4& m, GlMatrix& out);

// The longest text of one report value: sign, 39 integer digits, point, six decimals.
constexpr int REPORT_VALUE_MAX = 48;

// Writes the text of one report value into out, without a terminator, and returns its
// length: exactly what printf's "%f" writes for the value, except that a zero of either
// sign is "0.000000".
int formatReportValue(float value, char* out);

// Writes to stdout: a banner of forty asterisks, the title as given, the banner again,
// then the sixteen elements with "%f " in four rows after an empty line. A zero of
// either sign prints as 0.000000; NaN and infinities print as printf renders them.
void printMatrixReport(const char* title, const Matrix4& m);

// Appends to out the bytes that printMatrixReport writes for the same title and matrix.
void appendMatrixReport(const char* title, const Matrix4& m, std::string& out);
