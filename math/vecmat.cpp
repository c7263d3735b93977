#include "vecmat.h"

#include <cmath>
#include <cstdio>

Vector3 crossProduct(Vector3 a, Vector3 b)
{
    Vector3 r;
    r.x = a.y * b.z - a.z * b.y;
    r.y = (-a.x) * b.z + a.z * b.x;
    r.z = a.x * b.y - a.y * b.x;
    return r;
}

Vector3 normalizeVector(Vector3 v)
{
    // The sum of squares is accumulated in float, one component at a time, as
    // a hand calculation with float storage would.
    float sum = 0.0f;
    sum = v.x * v.x + sum;
    sum = v.y * v.y + sum;
    sum = v.z * v.z + sum;
    float length = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    if (length == 0.0f || std::isnan(length)) {
        length = 1.0f;
    }
    return Vector3{v.x / length, v.y / length, v.z / length};
}

void multiplyMatrix4(Matrix4 a, Matrix4 b, Matrix4& out)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Every sum starts at +0, so a -0 element of an identity product comes out +0.
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum = a.e[4 * i + k] * b.e[4 * k + j] + sum;
            }
            out.e[4 * i + j] = sum;
        }
    }
}

void translationMatrix(float dx, float dy, float dz, Matrix4& out)
{
    out = Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    out.e[3] = dx;
    out.e[7] = dy;
    out.e[11] = dz;
}

void toGlMatrix(const Matrix4& m, GlMatrix& out)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.e[4 * c + r] = m.e[4 * r + c];
        }
    }
}

void printMatrixReport(const char* title, const Matrix4& m)
{
    static const char banner[] = "****************************************\n";
    std::fputs(banner, stdout);
    std::printf("%s\n", title);
    std::fputs(banner, stdout);
    for (int i = 0; i < 16; ++i) {
        if (i % 4 == 0) {
            std::fputs("\n", stdout);
        }
        double value = m.e[i];
        // Negated zeros are common (-vrp.y with vrp.y = 0); a reader checking by hand
        // expects 0.000000 there. Only an exact zero loses its sign: -1e-7 still
        // prints as -0.000000.
        if (value == 0.0) {
            value = 0.0;
        }
        std::printf("%f ", value);
    }
    std::fputs("\n", stdout);
}
