// Numbers read from view files and flags: straight to the nearest float, the same with
// float from_chars and with the strtof reading that libraries without it use (this file
// is built both ways).
#include "viewfile.h"

#include <gtest/gtest.h>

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

}  // namespace
