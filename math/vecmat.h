// Vectors, 4x4 matrices and the console report of a matrix.
//
// The reports are single precision and every stored value is rounded to float, so that the
// printed digits are the ones a float pipeline produces. The same types in double carry the
// checker's exact steps (vector_formulas.h, step_formulas.h: one set of formulas for both).
#pragma once

#include <string>

// Three numbers x, y, z: a point or a direction, in whatever frame the caller says.
template <typename Scalar>
struct BasicVector3 {
    Scalar x;
    Scalar y;
    Scalar z;
};
using Vector3 = BasicVector3<float>;

// A 4x4 matrix, row-major: element (r, c) is at e[4*r + c].
// It acts on column vectors, p' = M * p, so a translation sits in column 3
// (e[3], e[7], e[11]) and row 3 (e[12..15]) is the homogeneous row.
// The product a * b applies b first, then a.
template <typename Scalar>
struct BasicMatrix4 {
    Scalar e[16];
};
using Matrix4 = BasicMatrix4<float>;

// The same sixteen numbers column-major, element (r, c) at e[4*c + r]: the layout
// glLoadMatrixf takes. A distinct type, so that it can only come from toGlMatrix and a
// row-major matrix can never be handed to GL untransposed.
struct GlMatrix {
    float e[16];
};

// The toolkit in float: the formulas of vector_formulas.h, named there in the comment.
Vector3 crossProduct(Vector3 a, Vector3 b);                          // cross
float squaredLength(Vector3 v);                                      // lengthSquared
Vector3 normalizeVector(Vector3 v);                                  // unitVector
void multiplyMatrix4(Matrix4 a, Matrix4 b, Matrix4& out);            // multiply4
void translationMatrix(float dx, float dy, float dz, Matrix4& out);  // translation4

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
