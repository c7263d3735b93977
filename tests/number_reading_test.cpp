// Numbers read from view files and flags: straight to the nearest float, the same with
// float from_chars and with the strtof reading that libraries without it use (this file
// is built both ways).
#include "viewfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(ViewFile, ReadsNumbersStraightToTheNearestFloat)
{
    struct Case {
        const char* text;
        float value;
    } good[] = {
        {"28.2", 28.2f}, {"-1", -1.0f}, {"+3", 3.0f}, {"1e-3", 1e-3f}, {"2.5E+2", 250.0f},
        {"0.1", 0.1f}, {"3.4028235e38", 3.4028235e38f}, {"1e-45", 1e-45f},
        // Halfway between two floats when read through double first: 1 + 2^-24 + 2^-60
        // rounds to 1 + 2^-23 read directly, to 1 read as double then float.
        {"1.0000000596046448763", 1.00000012f},
        // Just above the midpoint of 1048576 and 1048576.125: the float above, though
        // through double the excess is lost and the tie goes to the even 1048576.
        {"1048576.06250000000001", 1048576.125f},
        {"5.", 5.0f}, {".5", 0.5f}, {"-0", -0.0f}, {"8e-46", 1e-45f},
    };
    for (const Case& c : good) {
        float value = 0;
        EXPECT_EQ(parseNumber(c.text, value), NumberProblem::None) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    struct Bad {
        const char* text;
        NumberProblem problem;
    } bad[] = {{"1,5", NumberProblem::NotANumber},  {"", NumberProblem::NotANumber},
               {"0x10", NumberProblem::NotANumber}, {"1e", NumberProblem::NotANumber},
               {"--1", NumberProblem::NotANumber},  {"+-1", NumberProblem::NotANumber},
               {"1e39", NumberProblem::OutOfRange}, {"-1e39", NumberProblem::OutOfRange},
               {"1e-50", NumberProblem::OutOfRange}, {"inf", NumberProblem::NotFinite},
               {"nan", NumberProblem::NotFinite}, {"-Infinity", NumberProblem::NotFinite},
               {" 1", NumberProblem::NotANumber}, {"1 ", NumberProblem::NotANumber},
               {".", NumberProblem::NotANumber}, {"1e+", NumberProblem::NotANumber},
               {"1.2.3", NumberProblem::NotANumber}, {"1e-46", NumberProblem::OutOfRange}};
    for (const Bad& c : bad) {
        float value = 7;
        EXPECT_EQ(parseNumber(c.text, value), c.problem) << c.text;
        EXPECT_EQ(value, 7) << c.text;
    }
}

TEST(ViewFile, KeepsEachNumberAsWrittenBesideItsFloat)
{
    // More than 7 significant digits: the float is what the reports work in, the double
    // what was written.
    struct Case {
        const char* text;
        float value;
        double written;
    } cases[] = {{"1234567.891", 1234567.875f, 1234567.891}, {"+2.5", 2.5f, 2.5},
                 {"28.2", 28.2f, 28.2}, {"0.100000001", 0.1f, 0.100000001},
                 {"-1e-3", -1e-3f, -0.001}, {"16.0000001", 16.0f, 16.0000001}};
    for (const Case& c : cases) {
        float value = 0;
        double written = 0;
        ASSERT_EQ(parseNumber(c.text, value, &written), NumberProblem::None) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(written, c.written) << c.text;
    }
    float value = 0;
    double written = 7;
    EXPECT_EQ(parseNumber("1e39", value, &written), NumberProblem::OutOfRange);
    EXPECT_EQ(written, 7);
    ASSERT_EQ(parseNumber("-0", value, &written), NumberProblem::None);
    EXPECT_TRUE(std::signbit(written));

    // Every one of a file's eighteen numbers in its place, the keys in the file last to
    // first: each reads as a float near 1 .. 18 and is written with a ninth significant
    // digit.
    std::string text;
    const char* keys[] = {"vrp", "vpn", "vup", "prp", "window", "front", "back"};
    const int arity[] = {3, 3, 3, 3, 4, 1, 1};
    double expected[VIEW_NUMBER_COUNT];
    for (int k = 0, i = 0; k < 7; ++k) {
        std::string line = keys[k];
        for (int j = 0; j < arity[k]; ++j, ++i) {
            char number[32];
            std::snprintf(number, sizeof number, "%d.0000000%d", i + 1, i % 9 + 1);
            line += std::string(" ") + number;
            expected[i] = std::strtod(number, nullptr);
        }
        text = line + "\n" + text;
    }
    ViewReading reading = parseViewText(text, "view");
    ASSERT_EQ(reading.errors, std::vector<std::string>{});
    WrittenView asWritten = writtenView(reading.settings);
    for (int i = 0; i < VIEW_NUMBER_COUNT; ++i) EXPECT_EQ(asWritten.number[i], expected[i]) << i;
    EXPECT_EQ(reading.settings.view.window.umin, 13.0f);

    // A number changed since it was read is its float's shortest decimal; the others stay.
    reading.settings.view.prp.z = 28.2f;
    reading.settings.view.back = -0.0f;
    asWritten = writtenView(reading.settings);
    EXPECT_EQ(asWritten.number[11], 28.2);
    EXPECT_EQ(asWritten.number[17], 0.0);
    EXPECT_TRUE(std::signbit(asWritten.number[17]));
    EXPECT_EQ(asWritten.number[10], expected[10]);
    EXPECT_EQ(writtenView(reading.settings.view).number[10], 11.0);

    // Just past a midpoint between two floats: the float above, but the double is the
    // midpoint itself, from which neither float can be told; the float's decimal is taken.
    reading = parseViewText(text.substr(text.find('\n') + 1) + "back 1048576.06250000000001\n", "view");
    EXPECT_EQ(reading.settings.view.back, 1048576.125f);
    EXPECT_EQ(reading.settings.written.number[17], 1048576.0625);
    EXPECT_EQ(writtenView(reading.settings).number[17], 1048576.1);  // reads as 1048576.125f
    // Just below it: the float below, and again the double is the midpoint, which rounds to
    // that float by ties to even, yet stands as much for the float above; the float's own
    // decimal is taken, not the midpoint.
    reading = parseViewText(text.substr(text.find('\n') + 1) + "back 1048576.0624999999999\n", "view");
    EXPECT_EQ(reading.settings.view.back, 1048576.0f);
    EXPECT_EQ(reading.settings.written.number[17], 1048576.0625);
    EXPECT_EQ(writtenView(reading.settings).number[17], 1048576.0);

    // The flags' lists the same way.
    float floats[3];
    double numbers[3];
    EXPECT_EQ(parseNumberList("1234567.891, 0,54.000000001", 3, "--vrp", floats, numbers),
              std::vector<std::string>{});
    EXPECT_EQ(numbers[0], 1234567.891);
    EXPECT_EQ(numbers[2], 54.000000001);
    EXPECT_EQ(floats[0], 1234567.875f);
}

// A float's written value is its shortest decimal that reads back as it, as printf and
// strtof find it, sign and all: the explorer writes its view file with these, and a view
// that was never text is checked against them.
TEST(ViewFile, AFloatsWrittenValueIsItsShortestDecimal)
{
    auto shortest = [](float f) {
        char text[64];
        for (int digits = 1; digits <= 9; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
            if (std::strtof(text, nullptr) == f) break;
        }
        return std::strtod(text, nullptr);
    };
    std::mt19937 random(43);
    std::vector<float> floats = {-0.0f, 0.0f, 28.2f, -1234567.875f, 1048576.125f, 0.1f, 1e-12f, 3e15f};
    for (int i = 0; i < 300000; ++i) {
        // Magnitudes from 10^-13 to 10^16, and whole numbers and halves, where ties abound.
        const float magnitude = std::pow(10.0f, static_cast<float>(random() % 30) - 13.0f);
        const float f = i % 3 == 0 ? static_cast<float>(static_cast<int>(random() % 4000000) - 2000000) / 2
                                   : magnitude * std::ldexp(static_cast<float>(random() % 16777216), -24);
        floats.push_back(random() % 2 ? -f : f);
    }
    int differences = 0;
    for (float f : floats) {
        const double expected = shortest(f), value = writtenValue(f);
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << f << ": " << value << " for " << expected;
        if (std::memcmp(&value, &expected, sizeof value) != 0 && ++differences == 10) break;
    }
    // A number read as 0 and made -0 since (the explorer negates it) keeps its sign: it is
    // the sign of an infinite shear.
    ViewReading reading = parseViewText("vrp 1 2 0\nvpn 0 0 1\nvup 0 1 0\nprp 0 0 10\nwindow -1 1 -1 1\nfront 1\nback -1\n", "view");
    ASSERT_EQ(reading.errors, std::vector<std::string>{});
    reading.settings.view.vrp.z = -0.0f;
    EXPECT_TRUE(std::signbit(writtenView(reading.settings).number[2]));
    EXPECT_FALSE(std::signbit(writtenView(reading.settings).number[1]));
}

#ifndef VIEWS_READ_WITH_STRTOF

// What the C library makes of a decimal token: strtof's float, out of range when that is
// infinite or 0 though a significand digit is not.
NumberProblem readWithStrtof(const std::string& token, float& value)
{
    value = std::strtof(token.c_str(), nullptr);
    const bool vanished =
        value == 0.0f && token.find_first_of("123456789") < token.find_first_of("eE");
    return std::isinf(value) || vanished ? NumberProblem::OutOfRange : NumberProblem::None;
}

// Decimal tokens that are hard to round: random digits, points and exponents over the
// whole float range and past it, and the exact midpoints between neighbouring floats, as
// they are and nudged by one unit in a far decimal place either way.
std::vector<std::string> hardDecimals()
{
    std::mt19937 random(20261215);
    std::vector<std::string> tokens;
    for (int i = 0; i < 100000; ++i) {
        std::string digits;
        const int count = 1 + static_cast<int>(random() % 25);
        for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
        const size_t point = random() % (digits.size() + 1);
        std::string token = (random() % 2 ? "-" : "") + digits.substr(0, point) + "." +
                            digits.substr(point);
        if (random() % 3 != 0) token += "e" + std::to_string(static_cast<int>(random() % 100) - 55);
        tokens.push_back(token);
    }
    for (int i = 0; i < 20000; ++i) {
        uint32_t bits = static_cast<uint32_t>(random()) & 0x7f7fffffu;
        float low;
        std::memcpy(&low, &bits, sizeof low);
        const double midpoint =
            (static_cast<double>(low) + static_cast<double>(std::nextafter(low, INFINITY))) / 2;
        if (std::isinf(midpoint)) continue;
        char text[1200];
        std::snprintf(text, sizeof text, "%.800e", midpoint);  // exact: doubles are finite binary fractions
        std::string exact(text);
        const size_t e = exact.find('e');
        std::string mantissa = exact.substr(0, e);
        while (mantissa.back() == '0') mantissa.pop_back();
        const std::string exponent = exact.substr(e);
        tokens.push_back(mantissa + exponent);
        tokens.push_back(mantissa + "000001" + exponent);
        if (mantissa.size() > 3) tokens.push_back(mantissa.substr(0, mantissa.size() - 1) + exponent);
    }
    return tokens;
}

TEST(ViewFile, ReadsEveryDecimalAsTheCLibraryDoes)
{
    int differences = 0;
    for (const std::string& token : hardDecimals()) {
        float expected = 7, value = 7;
        double written = 7;
        const NumberProblem expectedProblem = readWithStrtof(token, expected);
        const NumberProblem problem = parseNumber(token, value, &written);
        EXPECT_EQ(problem, expectedProblem) << token;
        if (problem == NumberProblem::None) {
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
                << token << ": " << value << " against strtof's " << expected;
            // As written, to the nearest double, as strtod reads it.
            EXPECT_EQ(written, std::strtod(token.c_str(), nullptr)) << token;
        }
        if (problem != expectedProblem || (problem == NumberProblem::None &&
                                           std::memcmp(&value, &expected, sizeof value) != 0)) {
            if (++differences == 10) break;
        }
    }
}

#endif

}  // namespace
