/*
 * Checks the vector and matrix routines and the text report against values worked out by hand, and
 * the number formatter against printf. Matrices are sixteen floats stored row by row, so a
 * translation sits in elements 3, 7 and 11, while the GL form holds the same values column by
 * column. Exact comparison is used where the inputs make float arithmetic exact; rounded results
 * are compared as six-decimal text or with a float tolerance. Report tests capture standard output
 * and compare it whole, spaces included.
 */
#include "vecmat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

const Matrix4 IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

std::string reportOf(const char* title, const Matrix4& m)
{
    testing::internal::CaptureStdout();
    printMatrixReport(title, m);
    return testing::internal::GetCapturedStdout();
}

// Six decimals hide differences in a float's last bits: 1/sqrt(2) reads 0.707107 either way.
std::string printed(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

TEST(CrossProduct, FollowsTheRightHandRule)
{
    struct Case {
        Vector3 a, b, expected;
    } cases[] = {
        {{0, 1, 0}, {1, 0, 1}, {1, 0, -1}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{2, 3, 4}, {5, 6, 7}, {-3, 6, -3}},
        {{1, 2, 3}, {2, 4, 6}, {0, 0, 0}},  // parallel vectors
    };
    // Small whole numbers stay exact in float, so equality is fair. The fourth case gives 3*7 -
    // 4*6 = -3, 4*5 - 2*7 = 6 and 2*6 - 3*5 = -3; swapped operands would flip all three signs.
    for (const Case& c : cases) {
        Vector3 r = crossProduct(c.a, c.b);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.z, c.expected.z);
    }
}

TEST(NormalizeVector, ScalesToUnitLength)
{
    Vector3 r = normalizeVector({1, 0, 1});
    EXPECT_EQ(printed(r.x), "0.707107");
    EXPECT_EQ(printed(r.y), "0.000000");
    EXPECT_EQ(printed(r.z), "0.707107");

    // The length is sqrt(9 + 16) = 5, giving -3/5 and 4/5.
    r = normalizeVector({0, -3, 4});
    EXPECT_FLOAT_EQ(r.x, 0.0f);
    EXPECT_FLOAT_EQ(r.y, -0.6f);
    EXPECT_FLOAT_EQ(r.z, 0.8f);
}

TEST(NormalizeVector, ZeroAndNotANumberLengthsDivideByOne)
{
    // Dividing by the real length would be 0/0, which is NaN; a divisor of 1 leaves the zeros
    // alone.
    Vector3 zero = normalizeVector({0, 0, 0});
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One NaN makes the whole length NaN. With 1 as divisor, y and z come through unchanged
    // instead of turning into NaN as well.
    Vector3 withNan = normalizeVector({nan, 2, -5});
    EXPECT_TRUE(std::isnan(withNan.x));
    EXPECT_EQ(withNan.y, 2.0f);
    EXPECT_EQ(withNan.z, -5.0f);
}

TEST(MultiplyMatrix4, AppliesTheRightOperandFirst)
{
    Matrix4 move;
    translationMatrix(1, 2, 3, move);
    Matrix4 scale = {{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}};

    // scale * move: move first, then scale, so the translation is scaled too.
    Matrix4 out;
    multiplyMatrix4(scale, move, out);
    EXPECT_EQ(out.e[3], 2.0f);
    EXPECT_EQ(out.e[7], 4.0f);
    EXPECT_EQ(out.e[11], 6.0f);
    // move * scale: the translation stays as it is.
    multiplyMatrix4(move, scale, out);
    EXPECT_EQ(out.e[3], 1.0f);
    EXPECT_EQ(out.e[7], 2.0f);
    EXPECT_EQ(out.e[11], 3.0f);
    EXPECT_EQ(out.e[0], 2.0f);
    EXPECT_EQ(out.e[15], 1.0f);
}

TEST(MultiplyMatrix4, IdentityKeepsValuesAndClearsNegativeZeros)
{
    Matrix4 m;
    for (int i = 0; i < 16; ++i) {
        m.e[i] = static_cast<float>(i * i) - 7.25f;
    }
    // Equality treats -0 and +0 as the same, so the loop below cannot see this sign; signbit
    // checks it. The product sums four terms, and -0 plus a +0 term is +0.
    m.e[6] = -0.0f;
    for (bool identityLeft : {true, false}) {
        Matrix4 out;
        if (identityLeft) {
            multiplyMatrix4(IDENTITY, m, out);
        } else {
            multiplyMatrix4(m, IDENTITY, out);
        }
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(out.e[i], m.e[i]) << "element " << i;
        }
        EXPECT_FALSE(std::signbit(out.e[6]));
    }
}

TEST(MultiplyMatrix4, OutputMayNameAnOperand)
{
    Matrix4 a, b, expected;
    for (int i = 0; i < 16; ++i) {
        a.e[i] = static_cast<float>(i + 1);
        b.e[i] = static_cast<float>(16 - i) * 0.5f;
    }
    multiplyMatrix4(a, b, expected);
    // Copies keep a and b intact, so each call below has just one operand overwritten by its
    // output. Here expected.e[0] = 1*8 + 2*6 + 3*4 + 4*2 = 40; a routine storing that straight
    // into left would then use 40 in place of 1 for element 1.
    Matrix4 left = a, right = b;
    multiplyMatrix4(left, b, left);
    multiplyMatrix4(a, right, right);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(left.e[i], expected.e[i]);
        EXPECT_EQ(right.e[i], expected.e[i]);
    }
}

TEST(TranslationMatrix, PutsTheOffsetInColumnThree)
{
    Matrix4 t;
    translationMatrix(-16, 0.5f, 28.2f, t);
    const Matrix4 expected = {{1, 0, 0, -16, 0, 1, 0, 0.5f, 0, 0, 1, 28.2f, 0, 0, 0, 1}};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(t.e[i], expected.e[i]) << "element " << i;
    }
}

TEST(ToGlMatrix, WritesColumnsOneAfterAnother)
{
    Matrix4 m;
    for (int i = 0; i < 16; ++i) {
        m.e[i] = static_cast<float>(i);
    }
    GlMatrix gl;
    toGlMatrix(m, gl);
    // Each element of m holds its own index, so the list shows where each value came from: gl.e[1]
    // is 4, row 1 of column 0.
    const float expected[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(gl.e[i], expected[i]) << "element " << i;
    }
}

TEST(PrintMatrixReport, IdentityReport)
{
    EXPECT_EQ(reportOf("Paso 2 R  = ", IDENTITY),
              "****************************************\n"
              "Paso 2 R  = \n"
              "****************************************\n"
              "\n"
              "1.000000 0.000000 0.000000 0.000000 \n"
              "0.000000 1.000000 0.000000 0.000000 \n"
              "0.000000 0.000000 1.000000 0.000000 \n"
              "0.000000 0.000000 0.000000 1.000000 \n");
}

TEST(PrintMatrixReport, SignsOfZeroAndSmallValues)
{
    Matrix4 m = {{-0.0f, -1e-7f, 1e-7f, -16.0f,
                  28.2f, -28.2f, 0.0000006f, -0.0000006f,
                  1234567.0f, -0.5f, 0.3333333f, 2.0f / 3.0f,
                  0, 0, 0, 1}};
    // Only a true zero loses its sign: -1e-7 rounds to zero but still prints as -0.000000. The
    // nearest float to 28.2 shows as 28.200001.
    EXPECT_EQ(reportOf("Transformacion Total ", m),
              "****************************************\n"
              "Transformacion Total \n"
              "****************************************\n"
              "\n"
              "0.000000 -0.000000 0.000000 -16.000000 \n"
              "28.200001 -28.200001 0.000001 -0.000001 \n"
              "1234567.000000 -0.500000 0.333333 0.666667 \n"
              "0.000000 0.000000 0.000000 1.000000 \n");
}

// The report's digits come from its own formatter; they must be printf's to the byte.
TEST(FormatReportValue, WritesWhatPrintfWrites)
{
    auto printfText = [](float v) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
        return std::string(text);
    };
    auto ours = [](float v) {
        char text[REPORT_VALUE_MAX];
        // The returned length bounds the string, so the test does not rely on a terminator.
        return std::string(text, static_cast<size_t>(formatReportValue(v, text)));
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Ties go to the even digit: 0.0078125 is 7812.5 millionths and gives 0.007812, while
    // 0.0234375 is 23437.5 and gives 0.023438.
    const float chosen[] = {
        0.0078125f, 0.0234375f, 2.5e-6f, 0.5f, 1.5f, 2.5f,          // halfway: to even
        5e-7f, std::nextafter(5e-7f, 1.0f), std::nextafter(5e-7f, 0.0f),
        1e-45f, 1.17549435e-38f, 9.09e-13f, 9.1e-13f,                 // subnormal, tiny
        28.2f, 0.024227f, 1234567.0f, 16777216.0f, 1.7e13f, 1.8e13f,  // around 2^44 / 10^6
        3.4028235e38f, inf, std::numeric_limits<float>::quiet_NaN(),
    };
    for (float v : chosen) {
        EXPECT_EQ(ours(v), printfText(v)) << v;
        EXPECT_EQ(ours(-v), printfText(-v)) << -v;
    }
    EXPECT_EQ(ours(-inf), printfText(-inf));
    // A sweep through the bit patterns of both signs, stepping by a prime.
    for (uint64_t bits = 1; bits < (uint64_t{1} << 32); bits += 4099) {
        // The 64-bit counter can pass 2^32 and end the loop after about a million steps. Starting
        // at 1 with this step skips both zeros, where printf and the report differ on -0; another
        // start or step must skip -0 too.
        uint32_t pattern = static_cast<uint32_t>(bits);
        float v;
        std::memcpy(&v, &pattern, sizeof v);
        if (std::isnan(v)) continue;  // NaN payloads print alike but are covered above
        // ASSERT stops at the first mismatch, so a broken formatter does not report a flood of
        // failures.
        ASSERT_EQ(ours(v), printfText(v)) << "bits " << std::hex << pattern;
    }
    // Zeros are the one place the report leaves printf: no sign.
    EXPECT_EQ(ours(-0.0f), "0.000000");
    EXPECT_EQ(ours(0.0f), "0.000000");
}

}  // namespace
