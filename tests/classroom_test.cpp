// The classroom side of view-steps: exercises from a seed, a student's answers checked,
// and the steps as LaTeX and JSON.
#include "run_command.h"
#include "test_files.h"

#include "answers.h"
#include "check.h"
#include "diagnose.h"
#include "exact_steps.h"
#include "exercise.h"
#include "expected_reports.h"
#include "viewfile.h"

// GCC takes a default-constructed cpp_int's limbs for uninitialized where Boost sets them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/multiprecision/cpp_int.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string EXAMPLES = EXAMPLES_DIR;

// ---- Exercises ---------------------------------------------------------------------

TEST(Exercise, TheSameSeedGivesTheSameFile)
{
    // The generator is the standard's: its 10000th output from the default seed is fixed.
    std::mt19937 standard;
    standard.discard(9999);
    ASSERT_EQ(standard(), 4123659995u);

    CommandResult first = viewSteps({"--exercise", "2026", "--kind", "2"});
    CommandResult again = viewSteps({"--exercise", "2026", "--kind", "2"});
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(first.out, again.out);
    EXPECT_EQ(first.out.rfind("# view-steps exercise, seed 2026: kind 2 (perspective), "
                              "documented method\n",
                              0),
              0u)
        << first.out;
    EXPECT_NE(viewSteps({"--exercise", "2027", "--kind", "2"}).out, first.out);
    // And view-steps reads it back as the answer key.
    const std::string file = writeTempFile("exercise.view", first.out);
    CommandResult key = viewSteps({file});
    EXPECT_EQ(key.exitStatus, 0);
    EXPECT_EQ(key.err, "");
    EXPECT_NE(key.out.find("Paso 5 S  = "), std::string::npos);
}

// Whether a number's text is a small integer or has exactly one decimal.
bool handWorkable(const std::string& token)
{
    const size_t point = token.find('.');
    const std::string digits = point == std::string::npos ? token : token.substr(point + 1);
    return (point == std::string::npos || digits.size() == 1) && token.size() <= 5;
}

TEST(Exercise, ThousandSeedsGiveOnlyWellPosedViewsForEveryKindAndMethod)
{
    for (ProjectionKind kind : {PROJ_PARALLEL, PROJ_PERSPECTIVE, PROJ_PERSPECTIVE_TO_PARALLEL}) {
        for (NormalizationMethod method :
             {NormalizationMethod::Documented, NormalizationMethod::Textbook}) {
            for (uint32_t seed = 0; seed < 1000; ++seed) {
                const std::string text = exerciseViewFile(seed, kind, method);
                SCOPED_TRACE(text);
                const ViewReading reading = parseViewText(text, "exercise");
                ASSERT_TRUE(reading.errors.empty()) << reading.errors[0];
                ASSERT_EQ(reading.settings.kind, kind);
                const ViewSpec& v = reading.settings.view;
                ViewNormalization n;
                buildNormalization(v, kind, method, n);
                ASSERT_EQ(viewWarnings(v, kind, method, n), std::vector<std::string>{});
                for (float value : n.total.e) ASSERT_TRUE(std::isfinite(value));
                // The conditions themselves, apart from the warnings.
                ASSERT_GT(v.window.umax, v.window.umin);
                ASSERT_GT(v.window.vmax, v.window.vmin);
                ASSERT_GT(v.front, v.back);
                if (kind != PROJ_PARALLEL) {
                    ASSERT_GT(v.prp.z, v.front);
                    ASSERT_NE(v.vrp.z, 0.0f);
                }
                std::istringstream lines(text);
                std::string line, word;
                std::getline(lines, line);  // the comment
                while (std::getline(lines, line)) {
                    std::istringstream fields(line);
                    fields >> word;
                    if (word == "kind" || word == "method") continue;
                    while (fields >> word) ASSERT_TRUE(handWorkable(word)) << word;
                }
            }
        }
    }
}

TEST(Exercise, BadSeedsAndCombinationsAreUsageErrors)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--exercise", "-1"}, "--exercise: \"-1\" is not a seed, use a whole number from 0 to 4294967295\n"},
        {{"--exercise", "4294967296"},
         "--exercise: \"4294967296\" is not a seed, use a whole number from 0 to 4294967295\n"},
        {{"--exercise", "7", EXAMPLES + "/house.view"}, "--exercise: takes no view file\n"},
        {{"--exercise", "7", "--kind", "5"},
         "--kind: unknown kind \"5\", use 1, 2, 3, parallel, perspective or perspective-to-parallel\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = viewSteps(c.args);
        EXPECT_EQ(r.exitStatus, 2) << c.args[1];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// ---- Checking answers --------------------------------------------------------------

// The built-in view's reports in the layout a student copies, with rows replaced where
// the case says.
std::string answers(const std::vector<ExpectedReport>& reports)
{
    return reportsText(reports);
}

ExpectedReport withRow(ExpectedReport r, int row, const char* text)
{
    r.rows[row] = text;
    return r;
}

struct CheckCase {
    std::string name;
    std::string answers;
    std::vector<std::string> args;
    int exitStatus;
    std::string out;
};

const std::string ALL_CORRECT = "Paso 1 T  = : correct\nPaso 2 R  = : correct\nPaso 3 T  = : correct\n"
                                "Paso 4 Sh = : correct\nPaso 5 S  = : correct\n"
                                "Transformacion Total : correct\n";

TEST(Check, NamesTheFirstWrongElementAndTheSlip)
{
    const auto& k = HOUSE_KIND3;
    // R transposed: rows become columns.
    const ExpectedReport rTransposed = {"Paso 2 R  = ",
        {"0.707107 0.000000 0.707107 0.000000 ", "0.000000 1.000000 0.000000 0.000000 ",
         "-0.707107 0.000000 0.707107 0.000000 ", "0.000000 0.000000 0.000000 1.000000 "}};
    const std::vector<CheckCase> cases = {
        {"all correct", answers(k), {}, 0, ALL_CORRECT},
        {"free layout: no banners, few decimals, any order, titles trimmed",
         "Transformacion Total\n0.022207 0 -0.012055 0.093239\n-0.004759 0.024227 -0.004759 -0.082792\n"
         "0.01215 0 0.01215 -1.335008\n-0.01215 0 -0.01215 1.335008\n\n"
         "  Paso 1 T =\n1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n",
         {}, 1,
         "Paso 1 T  = : correct\nPaso 2 R  = : not answered\nPaso 3 T  = : not answered\n"
         "Paso 4 Sh = : not answered\nPaso 5 S  = : not answered\nTransformacion Total : correct\n"},
        {"one element off",
         answers({k[0], k[1], k[2], withRow(k[3], 0, "1.000000 0.000000 0.300000 0.000000 "), k[4], k[5]}),
         {}, 1,
         "Paso 1 T  = : correct\nPaso 2 R  = : correct\nPaso 3 T  = : correct\n"
         "Paso 4 Sh = : wrong at row 1, column 3: 0.300000 given, 0.296296 expected\n"
         "Paso 5 S  = : correct\nTransformacion Total : correct\n"},
        {"transpose", answers({rTransposed}), {}, 1,
         "Paso 1 T  = : not answered\n"
         "Paso 2 R  = : wrong at row 1, column 3: 0.707107 given, -0.707107 expected; it is the "
         "transpose of the expected matrix\n"
         "Paso 3 T  = : not answered\nPaso 4 Sh = : not answered\nPaso 5 S  = : not answered\n"
         "Transformacion Total : not answered\n"},
        {"a row with the wrong sign",
         answers({withRow(k[3], 1, "-0.000000 -1.000000 0.277778 -0.000000 ")}), {}, 1,
         "Paso 1 T  = : not answered\nPaso 2 R  = : not answered\nPaso 3 T  = : not answered\n"
         "Paso 4 Sh = : wrong at row 2, column 2: -1.000000 given, 1.000000 expected; it is the "
         "expected matrix with row 2's sign flipped\n"
         "Paso 5 S  = : not answered\nTransformacion Total : not answered\n"},
        {"kind 2's depth sign in kind 3's S",
         answers({withRow(k[4], 2, "0.000000 0.000000 -0.017182 0.000000 ")}), {}, 1,
         "Paso 1 T  = : not answered\nPaso 2 R  = : not answered\nPaso 3 T  = : not answered\n"
         "Paso 4 Sh = : not answered\n"
         "Paso 5 S  = : wrong at row 3, column 3: -0.017182 given, 0.017182 expected; it is the "
         "expected matrix with row 3's sign flipped\n"
         "Transformacion Total : not answered\n"},
        {"a column with the wrong sign",
         answers({{"Paso 1 T  = ", {"1 0 0 16", "0 1 0 0", "0 0 1 54", "0 0 0 -1"}}}), {}, 1,
         "Paso 1 T  = : wrong at row 1, column 4: 16 given, -16.000000 expected; it is "
         "the expected matrix with column 4's sign flipped\n"
         "Paso 2 R  = : not answered\nPaso 3 T  = : not answered\nPaso 4 Sh = : not answered\n"
         "Paso 5 S  = : not answered\nTransformacion Total : not answered\n"},
        {"within the tolerance",
         answers({k[0], k[1], k[2], withRow(k[3], 0, "1.000000 0.000000 0.2962972 0.000000 "), k[4], k[5]}),
         {}, 0, ALL_CORRECT},
        {"just outside the tolerance",
         answers({k[0], k[1], k[2], withRow(k[3], 0, "1.000000 0.000000 0.296299 0.000000 "), k[4], k[5]}),
         {}, 1,
         "Paso 1 T  = : correct\nPaso 2 R  = : correct\nPaso 3 T  = : correct\n"
         "Paso 4 Sh = : wrong at row 1, column 3: 0.296299 given, 0.296296 expected\n"
         "Paso 5 S  = : correct\nTransformacion Total : correct\n"},
        {"a wider tolerance",
         answers({k[0], k[1], k[2], withRow(k[3], 0, "1 0 0.2966 0"), k[4], k[5]}),
         {"--tolerance", "0.001"}, 0, ALL_CORRECT},
    };
    for (const CheckCase& c : cases) {
        const std::string file = writeTempFile("answers.txt", c.answers);
        std::vector<std::string> args = {"--check", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CommandResult r = viewSteps(args);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

// A 4x4 product in double, for the totals a student might form.
std::vector<double> product(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> out(16, 0.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) out[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return out;
}

// An answers file's matrix: its title, then m's rows with decimals decimals.
std::string matrixAnswer(const std::string& title, const std::vector<double>& m, int decimals = 9)
{
    std::string t = title + "\n";
    char value[64];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(value, sizeof value, "%.*f%s", decimals, m[i], i % 4 == 3 ? "\n" : " ");
        t += value;
    }
    return t;
}

// The built-in view's documented kind-3 steps, worked out here in double from the view's
// numbers, in the order they are applied.
struct HouseSteps {
    double h = std::sqrt(0.5), d = -30 - 28.2, s = 28.2 * -2 / 40 / d;
    std::vector<double> t1 = {1, 0, 0, -16, 0, 1, 0, 0, 0, 0, 1, -54, 0, 0, 0, 1};
    std::vector<double> r = {h, 0, -h, 0, 0, 1, 0, 0, h, 0, h, 0, 0, 0, 0, 1};
    std::vector<double> t2 = {1, 0, 0, 0, 0, 1, 0, -25, 0, 0, 1, -28.2, 0, 0, 0, 1};
    std::vector<double> sh = {1, 0, 16.0 / 54, 0, 0, 1, -15.0 / 54, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<double> sc = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, -1 / d, 0, 0, 0, 0, 1};
    std::vector<double> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 0};
};

// The product of matrices listed in the order they are applied (the first on the right).
std::vector<double> applied(const std::vector<std::vector<double>>& steps)
{
    std::vector<double> total = steps.front();
    for (size_t i = 1; i < steps.size(); ++i) total = product(steps[i], total);
    return total;
}

TEST(Check, RecognisesTheProductInTheWrongOrderAndTheOtherMethod)
{
    const HouseSteps k;
    // The total as T1·R·T2·SH·S·M, worked out here: the steps multiplied the other way.
    const std::vector<double> wrongOrder = product(product(product(product(product(k.t1, k.r), k.t2), k.sh), k.sc), k.m);
    CommandResult result = viewSteps({"--check", writeTempFile("order.txt", matrixAnswer("Transformacion Total", wrongOrder))});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.out.find("Transformacion Total : wrong at row 1, column 1: "), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("; it is the product in the wrong order (T1 first on the left)\n"),
              std::string::npos)
        << result.out;

    // The documented shear, from vrp, where the textbook's, along DOP, was asked for; and
    // the textbook's where the documented one was.
    const std::vector<double> textbookShear = {1, 0, 0, 0, 0, 1, -10 / 28.2, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    result = viewSteps({"--method", "textbook", "--check", writeTempFile("sh.txt", matrixAnswer("Paso 4 Sh = ", k.sh))});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.out.find("Paso 4 Sh = : wrong at row 1, column 3: 0.296296296 given, 0.000000 "
                              "expected; it is the documented method's matrix; the textbook one "
                              "was asked for\n"),
              std::string::npos)
        << result.out;
    result = viewSteps({"--check", writeTempFile("sh.txt", matrixAnswer("Paso 4 Sh = ", textbookShear))});
    EXPECT_NE(result.out.find("Paso 4 Sh = : wrong at row 1, column 3: 0.000000000 given, 0.296296 "
                              "expected; it is the textbook method's matrix; the documented one "
                              "was asked for\n"),
              std::string::npos)
        << result.out;
}

TEST(Check, NamesTheCommonestSlips)
{
    const HouseSteps k;
    // R with u = vpn x vup: u and v both point the other way, rows 0 and 1 negated.
    std::vector<double> rFlipped = k.r;
    for (int i = 0; i < 8; ++i) rFlipped[i] = -rFlipped[i];
    struct Case {
        std::string answer, line;
    } cases[] = {
        {matrixAnswer("Paso 1 T =", {1, 0, 0, 16, 0, 1, 0, 0, 0, 0, 1, 54, 0, 0, 0, 1}),
         "Paso 1 T  = : wrong at row 1, column 4: 16.000000000 given, -16.000000 expected; the "
         "translation goes the other way: column 4's signs are flipped above the 1"},
        {matrixAnswer("Paso 3 T =", {1, 0, 0, 0, 0, 1, 0, 25, 0, 0, 1, 28.2, 0, 0, 0, 1}),
         "Paso 3 T  = : wrong at row 2, column 4: 25.000000000 given, -25.000000 expected; the "
         "translation goes the other way: column 4's signs are flipped above the 1"},
        {matrixAnswer("Paso 2 R =", rFlipped),
         "Paso 2 R  = : wrong at row 1, column 1: -0.707106781 given, 0.707107 expected; u and v "
         "are both negated: u = vpn x vup was taken instead of vup x vpn"},
        {matrixAnswer("Transformacion Total =", applied({k.t1, k.r, k.t2, k.sh, k.sc})),
         "Transformacion Total : wrong at row 4, column 1: 0.000000000 given, -0.012150 expected; "
         "it is the total without M: M is applied after S though not reported, and the total "
         "includes it"},
        {matrixAnswer("Transformacion Total =", applied({k.t1, k.r, k.t2, k.sc, k.m})),
         "Transformacion Total : wrong at row 1, column 1: 0.017130937 given, 0.022207 expected; "
         "it is the total without SH (Paso 4 Sh): every step belongs in the product"},
        {matrixAnswer("Transformacion Total =", applied({k.t1, k.r, k.sh, k.sc, k.m})),
         "Transformacion Total : wrong at row 1, column 4: 0.295667291 given, 0.093239 expected; "
         "it is the total without T2 (Paso 3 T): every step belongs in the product"},
        {matrixAnswer("Transformacion Total =", applied({k.t1, rFlipped, k.t2, k.sh, k.sc, k.m})),
         "Transformacion Total : wrong at row 1, column 1: -0.012055104 given, 0.022207 expected; "
         "it is the total of an R with u and v negated (u = vpn x vup instead of vup x vpn)"},
    };
    for (const Case& c : cases) {
        CommandResult r = viewSteps({"--check", writeTempFile("slip.txt", c.answer)});
        EXPECT_EQ(r.exitStatus, 1) << c.line;
        EXPECT_NE(r.out.find(c.line + "\n"), std::string::npos) << c.line << "\n" << r.out;
    }
}

// ---- The acceptance rule -----------------------------------------------------------

TEST(Check, AcceptsAValueAsATeacherDoes)
{
    // The views whose steps hold the values of the rule's examples: the built-in view's R
    // (0.70710678 at row 1, column 1), exercise 1144's T2 (-36.599998, the float nearest
    // -36.6, at row 3, column 4) and exercise 7's T1 (1, 0, 0, -18 in row 1).
    const std::string house = "", e1144 = writeTempFile("e1144.view", viewSteps({"--exercise", "1144", "--kind", "2"}).out),
                      e7 = writeTempFile("e7.view", viewSteps({"--exercise", "7", "--kind", "2"}).out);
    const std::string R = "Paso 2 R  = : ", T2 = "Paso 3 T  = : ", T1 = "Paso 1 T  = : ";
    auto r = [](const std::string& x) {
        return "Paso 2 R =\n" + x + " 0 -0.707107 0\n0 1 0 0\n0.707107 0 0.707107 0\n0 0 0 1\n";
    };
    auto t2 = [](const std::string& x) { return "Paso 3 T =\n1 0 0 2\n0 1 0 0\n0 0 1 " + x + "\n0 0 0 1\n"; };
    auto t1 = [](const std::string& a, const std::string& b, const std::string& c) {
        return "Paso 1 T =\n" + a + " " + b + " " + b + " " + c + "\n0 1 0 -20\n0 0 1 6\n0 0 0 1\n";
    };
    struct Case {
        std::string view, step, answer;
        std::vector<std::string> flags;
        bool right;
    } cases[] = {
        {house, R, r("0.707"), {}, true},
        {house, R, r("0.7071"), {}, true},
        {house, R, r("0.70711"), {}, true},
        {house, R, r("0.707107"), {}, true},
        {house, R, r("0.707106"), {}, true},
        {house, R, r("7.07107e-1"), {}, true},
        {house, R, r("0.7"), {}, false},
        {house, R, r("0.71"), {}, false},
        {house, R, r("0.7061"), {}, false},
        {house, R, r("0.70700"), {}, false},
        // One off in the last decimal either way: 0.70710678 rounds to 0.707107 and 0.707.
        {house, R, r("0.707108"), {}, true},
        {house, R, r("0.706"), {}, true},
        {house, R, r("0.708"), {}, true},
        {house, R, r("0.705"), {}, false},
        {house, R, r("0.709"), {}, false},
        {house, R, r("0.707105"), {}, false},
        {house, R, r("0.707109"), {}, false},
        {e1144, T2, t2("-36.6"), {}, true},
        {e1144, T2, t2("-36.600000"), {}, true},
        {e1144, T2, t2("-36.599998"), {}, true},
        {e1144, T2, t2("-36.61"), {}, false},
        {e7, T1, t1("1", "0", "-18"), {}, true},
        {e7, T1, t1("1.000", "0.000", "-18.000"), {}, true},
        {e7, T1, t1("1", "0", "-18.002"), {}, false},
        // --decimals raises or lowers the floor.
        {house, R, r("0.706"), {"--decimals", "4"}, false},
        // Fewer decimals than --decimals asks for: right only as the exact value itself.
        {house, R, r("0.707"), {"--decimals", "4"}, false},
        {house, R, r("0.70711"), {"--decimals", "4"}, true},
        {house, R, r("0.7071"), {"--decimals", "4"}, true},
        {house, R, r("0.71"), {"--decimals", "2"}, true},
        {house, R, r("0.7"), {"--decimals", "0"}, true},
        // --tolerance replaces the rule: an absolute bound, nothing for the decimals written.
        {house, R, r("0.7"), {"--tolerance", "0.01"}, true},
        // A decimal comma, as Spanish writes it: 0,01 is 0.01, not 1 and not 001.
        {house, R, r("0.7"), {"--tolerance", "0,01"}, true},
        {house, R, r("0.7"), {"--tolerance", "0,001"}, false},
        {house, R, r("0.71"), {"--tolerance", "0,0031"}, true},
        {house, R, r("0.71"), {"--tolerance", "0,0028"}, false},
        {house, R, r("0.7071"), {"--tolerance", "0.000001"}, false},
        {e1144, T2, t2("-36.600000"), {"--tolerance", "0.000001"}, true},
        {e1144, T2, t2("-36.600002"), {"--tolerance", "0.000001"}, false},
        // On the bound itself: |1.5 - 1| = 0.5 is within --tolerance 0.5, just beyond is not.
        {e7, T1, t1("1.5", "0", "-18"), {"--tolerance", "0.5"}, true},
        {e7, T1, t1("0.5", "0", "-18"), {"--tolerance", "0.5"}, true},
        {e7, T1, t1("1.5000001", "0", "-18"), {"--tolerance", "0.5"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--check", writeTempFile("rule.txt", c.answer)};
        if (!c.view.empty()) args.push_back(c.view);
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        CommandResult result = viewSteps(args);
        const std::string trace = c.answer + (c.flags.empty() ? "" : c.flags[0] + " " + c.flags[1]);
        EXPECT_EQ(result.exitStatus, 1) << trace << result.err;  // the other steps are missing
        const size_t line = result.out.find(c.step);
        ASSERT_NE(line, std::string::npos) << trace << result.out;
        EXPECT_EQ(result.out.substr(line + c.step.size(), 7), c.right ? "correct" : "wrong a")
            << trace << result.out;
    }
}

TEST(Check, ReadsEveryWrittenNumberAsTheCLibraryDoes)
{
    // Decimals and scientific numbers of every length, through the short exact path and the
    // full reader alike: the value is strtod's, the decimals those written.
    std::mt19937 draw(12);
    for (int i = 0; i < 20000; ++i) {
        const int integer = static_cast<int>(draw() % 100000), fraction = static_cast<int>(draw() % 1000000000);
        const int places = static_cast<int>(draw() % 10), exponent = static_cast<int>(draw() % 60) - 30;
        std::string token = (draw() % 2 ? "-" : "") + std::to_string(integer);
        std::string decimals = std::to_string(fraction);
        decimals = std::string(9 - decimals.size(), '0') + decimals;
        if (places > 0) token += "." + decimals.substr(0, static_cast<size_t>(places));
        const bool scientific = draw() % 4 == 0;
        if (scientific) token += "e" + std::to_string(exponent);
        const std::optional<WrittenNumber> read = readWrittenNumber(token);
        ASSERT_TRUE(read) << token;
        ASSERT_EQ(read->value, std::strtod(token.c_str(), nullptr)) << token;
        ASSERT_EQ(read->decimals, std::max(0, places - (scientific ? exponent : 0))) << token;
    }
    for (const char* bad : {"", "-", ".", "1..2", "1e", "1e+", "0x10", "1,5", "--1", "+-1", "1 "}) {
        EXPECT_FALSE(readWrittenNumber(bad)) << bad;
    }
}

TEST(Check, TakesAViewNumberAsTheShortestDecimalThatReadsBackToIt)
{
    // The value as the C library prints it with 1 to 9 significant digits and reads it back:
    // decimals as teachers write them, floats of every size and bit pattern, the halfway
    // cases of %g's rounding (0.125 to 2 digits, 25 to 1) and the sign of zero.
    auto byText = [](float value) {
        char text[64];
        for (int digits = 1; digits <= 9; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
            if (std::strtof(text, nullptr) == value) return std::strtod(text, nullptr);
        }
        return static_cast<double>(value);
    };
    std::vector<float> values = {0.0f, -0.0f, 0.125f, 25.0f, 35.0f, 0.5f, 1.5f, 28.2f, -3.75f,
                                 1e-12f, 9.99999e14f, 1e15f, 3.4e38f, 1e-40f, 16777217.0f,
                                 123456789.0f, 0.1f, 1e-5f, 100.0f, 4.5e6f};
    std::mt19937 draw(21);
    for (int i = 0; i < 100000; ++i) {
        const int places = static_cast<int>(draw() % 8);
        const std::string written = std::to_string(static_cast<int>(draw() % 2000000) - 1000000) +
                                    "e-" + std::to_string(places);
        values.push_back(std::strtof(written.c_str(), nullptr));
        uint32_t bits = draw();
        float any = 0;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    for (float value : values) {
        if (std::isnan(value)) continue;
        const double expected = byText(value), got = writtenValue(value);
        ASSERT_EQ(std::signbit(got), std::signbit(expected)) << value;
        ASSERT_EQ(got, expected) << std::hexfloat << value;
    }
}

TEST(Check, DecimalsAndToleranceAreUsageErrors)
{
    const std::string file = writeTempFile("a.txt", answers(HOUSE_KIND3));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--check", file, "--decimals", "7"}, "--decimals: \"7\" is not a count of decimals, use 0 to 6, e.g. --decimals 4\n"},
        {{"--check", file, "--decimals", "2.5"}, "--decimals: \"2.5\" is not a count of decimals, use 0 to 6, e.g. --decimals 4\n"},
        {{"--check", file, "--decimals", "4", "--tolerance", "0.01"},
         "--tolerance: replaces the rule that --decimals sets; give one of them\n"},
        {{"--decimals", "4"}, "--decimals: only with --check, --exercise-set, --grade or --quiz\n"},
        // Two commas or a comma beside a point are no one number.
        {{"--check", file, "--tolerance", "0,0,1"},
         "--tolerance: \"0,0,1\" is not a tolerance, use a number of at least 0, e.g. 0.0000015\n"},
        {{"--check", file, "--tolerance", "1.000,5"},
         "--tolerance: \"1.000,5\" is not a tolerance, use a number of at least 0, e.g. 0.0000015\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = viewSteps(c.args);
        EXPECT_EQ(r.exitStatus, 2) << c.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    CommandResult r = viewSteps({"--check", file, "--decimals", "6"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
}

TEST(Check, ReadsAnswersAsStudentsWriteThem)
{
    // T1 and the total of the built-in view in the layouts students use; both correct.
    const std::string t1 = "1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n";
    const std::string total = "0.022207 0 -0.012055 0.093239\n-0.004759 0.024227 -0.004759 -0.082792\n"
                              "0.01215 0 0.01215 -1.335008\n-0.01215 0 -0.01215 1.335008\n";
    auto crlf = [](std::string text) {
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
        return text;
    };
    struct Case {
        std::string name, text;
    } cases[] = {
        {"titles with =", "Paso 1 T =\n" + t1 + "Transformacion Total =\n" + total},
        {"titles without =", "Paso 1 T\n" + t1 + "Transformacion Total\n" + total},
        {"any case, the accent", "paso 1 t =\n" + t1 + "Transformación Total =\n" + total},
        {"commas", "Paso 1 T =\n1, 0, 0, -16\n0, 1, 0, 0\n0,0,1,-54\n0, 0, 0, 1\nTransformacion Total\n" + total},
        {"semicolons and brackets",
         "Paso 1 T =\n[[1, 0, 0, -16],\n [0, 1, 0, 0],\n [0, 0, 1, -54],\n [0, 0, 0, 1]]\n"
         "Transformacion Total\n[0.022207; 0; -0.012055; 0.093239]\n(-0.004759 0.024227 -0.004759 -0.082792)\n"
         "{0.01215 0 0.01215 -1.335008}\n[-0.01215 0 -0.01215 1.335008]\n"},
        {"comments", "# my answers\nPaso 1 T = # the first step\n1 0 0 -16 # vrp.x\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n"
                     "####\nTransformacion Total\n" + total},
        {"a byte-order mark", "\xEF\xBB\xBFPaso 1 T =\n" + t1 + "Transformacion Total =\n" + total},
        {"CRLF", crlf("Paso 1 T =\n" + t1 + "\n****\nTransformacion Total =\n" + total)},
        {"decimal commas apart by spaces, tabs and semicolons",
         "Paso 1 T =\n" + t1 + "Transformacion Total\n0,022207 0 -0,012055 0,093239\n"
         "-0,004759\t0,024227\t-0,004759\t-0,082792\n0,01215; 0; 0,01215; -1,335008\n"
         "[-0,01215  0  -0,01215  1,335008]\n"},
        {"a decimal comma in a list apart by \", \"",
         "Paso 1 T =\n1, 0, 0, -16\n0, 1, 0, 0\n0, 0, 1, -54\n0, 0, 0, 1\nTransformacion Total\n"
         "0,022207, 0, -0,012055, 0,093239\n-0.004759, 0.024227, -0.004759, -0.082792\n"
         "0.01215, 0, 0.01215, -1.335008\n-0.01215, 0, -0.01215, 1.335008\n"},
        // A title's number and letters, whatever punctuation and letter case stand between
        // and after them.
        {"a colon after the number", "Paso 1: T\n" + t1 + "Transformacion Total:\n" + total},
        {"a colon at the end", "Paso 1 T:\n" + t1 + "Transformaci\xC3\xB3n total:\n" + total},
        {"a full stop after the number", "Paso 1. T\n" + t1 + "Transformacion total.\n" + total},
        {"a dash between", "Paso 1 - T\n" + t1 + "Transformacion - Total =\n" + total},
        {"capitals, the accent too", "PASO 1 T\n" + t1 + "TRANSFORMACI\xC3\x93N TOTAL\n" + total},
        {"the accent decomposed, as macOS writes it", "Paso 1 T\n" + t1 + "Transformacio\xCC\x81n Total\n" + total},
        {"a word processor's spaces and minus signs",
         "Paso\xC2\xA0" "1 T =\n1\xC2\xA0" "0\xE2\x80\x89" "0\xE2\x80\xAF\xE2\x88\x92" "16\n0 1 0 0\n"
         "0 0 1 \xE2\x88\x92" "54\n0 0 0 1\nTransformacion Total\n" + total},
    };
    for (const Case& c : cases) {
        CommandResult r = viewSteps({"--check", writeTempFile("layout.txt", c.text)});
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.out, "Paso 1 T  = : correct\nPaso 2 R  = : not answered\nPaso 3 T  = : not answered\n"
                         "Paso 4 Sh = : not answered\nPaso 5 S  = : not answered\n"
                         "Transformacion Total : correct\n")
            << c.name;
    }
}

TEST(Check, MalformedAnswersAreBadInput)
{
    struct Case {
        std::string name, text, err;
    } cases[] = {
        {"unknown title", "Step 2 R =\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n",
         "F:1: unknown title \"Step 2 R =\"; the titles of this kind and method are Paso 1 T, "
         "Paso 2 R, Paso 3 T, Paso 4 Sh, Paso 5 S, Transformacion Total\n"},
        {"prose after a matrix", "Paso 2 R =\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\nmy notes\n",
         "F:6: unknown title \"my notes\"; the titles of this kind and method are Paso 1 T, "
         "Paso 2 R, Paso 3 T, Paso 4 Sh, Paso 5 S, Transformacion Total\n"},
        // Saved in another encoding: one line that names it, not the garbage of its titles.
        {"UTF-16 with its mark", std::string("\xFF\xFEP\0a\0s\0o\0 \0" "1\0\n\0", 16),
         "F: this file is UTF-16 text; save it as UTF-8 text\n"},
        {"UTF-16 without a mark", std::string("P\0a\0s\0o\0", 8), "F: this file is UTF-16 text; save it as UTF-8 text\n"},
        {"Windows-1252", "Paso 1 T =\n1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\nTransformaci\xF3n Total =\n",
         "F: this file is not UTF-8 text (Windows-1252, perhaps, which Notepad calls ANSI); save it "
         "as UTF-8 text\n"},
        {"numbers first", "1 0 0 0\nPaso 2 R =\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n",
         "F:1: numbers before any title\n"},
        {"twice", "Paso 2 R =\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\nPaso 2 R =\n",
         "F:6: \"Paso 2 R  = \" given again (first on line 1)\n"},
        {"empty", "\n****\n", "F: no answers in it\n"},
    };
    for (const Case& c : cases) {
        const std::string path = writeTempFile("bad-answers.txt", c.text);
        CommandResult r = viewSteps({"--check", path});
        std::string expected = c.err;
        for (size_t at = 0; (at = expected.find("F:", at)) != std::string::npos; at += path.size()) {
            expected.replace(at, 1, path);
        }
        EXPECT_EQ(r.exitStatus, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, expected) << c.name;
    }
    CommandResult r = viewSteps({"--check", "/nonexistent/answers.txt"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, "/nonexistent/answers.txt: cannot open: No such file or directory\n");
    r = viewSteps({"--check", writeTempFile("negative-tolerance.txt", answers(HOUSE_KIND3)), "--tolerance", "-1"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, "--tolerance: \"-1\" is not a tolerance, use a number of at least 0, e.g. 0.0000015\n");
}

// A row that cannot be read costs its step, named with the line and the file, and no other:
// the other steps are checked. A line of text before the first title is skipped, said once.
TEST(Check, ABadRowCostsItsStepAndNoOther)
{
    const std::string folder = freshFolder("check-bad-row");
    const std::string t1 = "Paso 1 T =\n1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n";
    const std::string others = "Paso 3 T  = : not answered\nPaso 4 Sh = : not answered\n"
                               "Paso 5 S  = : not answered\nTransformacion Total : not answered\n";
    const std::string rowsAfter = "0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    const std::string range = " is out of the float range (magnitudes from 1.4e-45 to 3.4e38)";
    struct Case {
        std::string name, text, r, err;
    } cases[] = {
        {"a fraction by zero, a signed denominator", t1 + "Paso 2 R =\n1 0 1/0 0\n0 1 1/-2 0\n0 0 1 0\n0 0 0 1\n",
         "F:7: \"1/0\" is not a number", ""},
        {"an ambiguous comma", t1 + "Paso 2 R =\n0,5,0 1 0 0\n" + rowsAfter,
         "F:7: the commas of \"0,5,0\" are ambiguous: write a decimal with a point (0.5) and put "
         "spaces between the numbers", ""},
        {"commas alone, one a decimal", t1 + "Paso 2 R =\n0,707,0,-0,707,0\n" + rowsAfter,
         "F:7: a row takes 4 numbers, found 6; the commas between digits are ambiguous here: write "
         "decimals with a point (0.5) or put spaces between the numbers, in the row \"0,707,0,-0,707,0\"", ""},
        {"beyond float's range", t1 + "Paso 2 R =\n1 0 0 1e400\n0 1 -1e400 1e39\n0 0 1 0\n0 0 0 1\n",
         "F:7: \"1e400\"" + range, ""},
        {"a short row, then a word", t1 + "Paso 2 R =\n1 0 0\n0 1 x 0\n0 0 1 0\n0 0 0 1\n",
         "F:7: a row takes 4 numbers, found 3, in the row \"1 0 0\"", ""},
        {"a long row", t1 + "Paso 2 R =\n1 0 0 0 0\n" + rowsAfter,
         "F:7: a row takes 4 numbers, found 5, in the row \"1 0 0 0 0\"", ""},
        {"a row's first number mistyped, and its last", t1 + "Paso 2 R =\nO 1 0 x\n" + rowsAfter,
         "F:7: \"O\" is not a number; \"x\" is not a number", ""},
        {"three rows", t1 + "Paso 2 R =\n1 0 0 0\n0 1 0 0\n0 0 1 0\n",
         "F:6: \"Paso 2 R  = \" has 3 rows, a matrix has 4", ""},
        {"a fifth row", t1 + "Paso 2 R =\n1 0 0 0\n" + rowsAfter + "0 0 0 1\n",
         "F:11: a fifth row for \"Paso 2 R  = \"", ""},
        {"a student's name first", "Ana P\xC3\xA9rez, ejercicio 7\n" + t1 + "Paso 2 R =\n1 0 0\n" + rowsAfter,
         "F:8: a row takes 4 numbers, found 3, in the row \"1 0 0\"",
         "F:1: skipped \"Ana P\xC3\xA9rez, ejercicio 7\", a line of text before the first title\n"},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/bad-row.txt";
        writeFile(path, c.text);
        auto named = [&](std::string text) {
            for (size_t at = 0; (at = text.find("F:", at)) != std::string::npos; at += path.size()) text.replace(at, 1, path);
            return text;
        };
        CommandResult r = viewStepsWith({"LANGUAGE=en", "LANG=C.UTF-8"}, {"--check", path});
        EXPECT_EQ(r.exitStatus, 1) << c.name;
        EXPECT_EQ(r.out, "Paso 1 T  = : correct\nPaso 2 R  = : could not be read: " + named(c.r) + "\n" + others)
            << c.name;
        EXPECT_EQ(r.err, named(c.err)) << c.name;
    }
    // Lines of text before the first title, and nothing else: no answers, said after them.
    const std::string path = folder + "/prose.txt";
    writeFile(path, "Pr\xC3\xA1" "ctica 3\n");
    CommandResult r = viewStepsWith({"LANGUAGE=en", "LANG=C.UTF-8"}, {"--check", path});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, path + ":1: skipped \"Pr\xC3\xA1" "ctica 3\", a line of text before the first title\n" + path +
                         ": no answers in it\n");
    // A file of errors says the first 20 and counts the rest.
    std::string many = t1;
    for (int i = 0; i < 25; ++i) many += "x\n";
    const std::string manyPath = folder + "/many-errors.txt";
    writeFile(manyPath, many);
    r = viewStepsWith({"LANGUAGE=en", "LANG=C.UTF-8"}, {"--check", manyPath});
    EXPECT_EQ(r.exitStatus, 2);
    std::string expected;
    for (int line = 6; line < 26; ++line) {
        expected += manyPath + ":" + std::to_string(line) + ": unknown title \"x\"; the titles of this kind and "
                    "method are Paso 1 T, Paso 2 R, Paso 3 T, Paso 4 Sh, Paso 5 S, Transformacion Total\n";
    }
    EXPECT_EQ(r.err, expected + manyPath + ": and 5 more errors\n");
}

TEST(Check, TheRuleOneUnitOfTheLastDecimalAroundTheExactValue)
{
    struct Case {
        std::string given;
        double exact;
        float reported;
        bool right;
    } cases[] = {
        // 0.70710678 rounds to 0.707107, 0.70711, 0.7071, 0.707: one off either way right.
        {"0.707106", 0.70710678, 0.70710677f, true}, {"0.707108", 0.70710678, 0.70710677f, true},
        {"0.707105", 0.70710678, 0.70710677f, false}, {"0.707109", 0.70710678, 0.70710677f, false},
        {"0.70712", 0.70710678, 0.70710677f, true}, {"0.70713", 0.70710678, 0.70710677f, false},
        {"0.706", 0.70710678, 0.70710677f, true}, {"0.708", 0.70710678, 0.70710677f, true},
        {"0.705", 0.70710678, 0.70710677f, false}, {"0.7", 0.70710678, 0.70710677f, false},
        // More than six decimals are held to six: 0.7071084 is 0.707108.
        {"0.7071084", 0.70710678, 0.70710677f, true}, {"0.7071086", 0.70710678, 0.70710677f, false},
        // The exact 0.2451720471 and the report's float 0.245171.
        {"0.245172", 0.2451720471, 0.2451714f, true}, {"0.245171", 0.2451720471, 0.2451714f, true},
        {"0.245170", 0.2451720471, 0.2451714f, false},
        // Copied from the report: -36.599998 is the float nearest -36.6, two off the exact.
        {"-36.599998", -36.6, -36.6f, true}, {"-36.5999985", -36.6, -36.6f, true},
        {"-36.599997", -36.6, -36.6f, false}, {"-36.61", -36.6, -36.6f, false},
        // A view number of more than 7 significant digits: the float holds 1234567.891 as
        // 1234567.875, which the report prints; that float's value is right however written.
        {"-1234567.891", -1234567.891, -1234567.875f, true}, {"-1234567.875000", -1234567.891, -1234567.875f, true},
        {"-1234567.875", -1234567.891, -1234567.875f, true}, {"-1234567.88", -1234567.891, -1234567.875f, false},
        {"-1234567.87", -1234567.891, -1234567.875f, false},
        // Whole values written whole.
        {"-18", -18, -18.0f, true}, {"0", 0, 0.0f, true}, {"1", 1, 1.0f, true}, {"-17.998", -18, -18.0f, false},
    };
    for (const Case& c : cases) {
        const std::optional<WrittenNumber> n = readWrittenNumber(c.given);
        ASSERT_TRUE(n) << c.given;
        EXPECT_EQ(acceptedValue(n->value, n->decimals, c.exact, c.reported, Acceptance{}), c.right) << c.given;
    }
    // Beyond float's range, as the view reader has it: too large, or non-zero yet below the
    // smallest float. 3.4028235e38 still reads as float's largest value.
    for (const char* out : {"1e39", "-1e39", "1e400", "-1e400", "1e999999999999", "1e-50", "3.5e38"}) {
        EXPECT_TRUE(readWrittenNumber(out)->outOfRange) << out;
    }
    for (const char* in : {"3.4028235e38", "1e-45", "0e999", "0", "-36.6"}) {
        EXPECT_FALSE(readWrittenNumber(in)->outOfRange) << in;
    }
}

// Right as students write it: a correct rounding without its trailing zeros, an exact tie
// rounded half away from zero, decimals judged as decimals, never by a double's binary value.
TEST(Check, RightAsStudentsWriteIt)
{
    struct Case {
        std::string given;
        double exact;  // the step as worked in double
        int floor;
        bool right;
        int asked;  // the decimals "write at least" asks for, 0 for none
    } cases[] = {
        // A correct rounding to the floor with its zeros left off: right.
        {"-0.44", -0.43956, 3, true, 0}, {"0.02", 0.020456, 3, true, 0}, {"0", 0.000007, 3, true, 0},
        {"0", 0.0003, 3, true, 0}, {"-0.03", -0.0300004, 3, true, 0}, {"0.7071", 0.70710678, 4, true, 0},
        // Too short otherwise: wrong, and where it is the exact value rounded to its own
        // decimals, "write at least D decimals".
        {"0.707", 0.70710678, 4, false, 4}, {"0.71", 0.70711, 3, false, 3}, {"0.7", 0.70710678, 3, false, 3},
        {"0.72", 0.70711, 3, false, 0}, {"1", 0.70711, 3, false, 3}, {"0", -1.0003, 3, false, 0},
        // An exact tie rounds half away from zero: 0.575 is 0.58, -0.475 is -0.48, 2.8125 is
        // 2.813, so one unit either way is 0.57 .. 0.59, and 0.56 is two off.
        {"0.58", 0.575, 2, true, 0}, {"0.59", 0.575, 2, true, 0}, {"0.56", 0.575, 2, false, 0},
        {"-0.49", -0.475, 2, true, 0}, {"-0.46", -0.475, 2, false, 0},
        {"2.814", 2.8125, 3, true, 0}, {"2.811", 2.8125, 3, false, 0},
        // Large views: six decimals of a seven-digit value are judged to the last one.
        {"-1234567.891001", -1234567.891, 3, true, 0}, {"-1234567.891002", -1234567.891, 3, false, 0},
        {"1234567.8914", 1234567.8913, 4, true, 0}, {"1234567.8915", 1234567.8913, 4, false, 0},
    };
    for (const Case& c : cases) {
        const std::optional<WrittenNumber> n = readAnswerNumber(c.given);
        ASSERT_TRUE(n) << c.given;
        Acceptance rule;
        rule.floorDecimals = c.floor;
        // The report's float far from these, so that only the rule decides.
        EXPECT_EQ(acceptedValue(n->value, n->decimals, c.exact, static_cast<float>(c.exact + 1), rule), c.right)
            << c.given << " for " << c.exact;
        EXPECT_EQ(tooFewDecimals(n->value, n->decimals, c.exact, rule) ? c.floor : 0, c.asked) << c.given;
    }
    // A 17-digit exact value is the exact value under --tolerance 0.
    Acceptance exactly;
    exactly.tolerance = 0;
    std::mt19937 random(15);
    for (int i = 0; i < 20000; ++i) {
        const double exact = std::ldexp(static_cast<double>(random()) * 4294967296.0 + random(), -64 + static_cast<int>(random() % 20)) *
                             (random() % 2 ? 1 : -1);
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", exact);
        const std::optional<WrittenNumber> n = readAnswerNumber(text);
        ASSERT_TRUE(n) << text;
        ASSERT_TRUE(acceptedValue(n->value, n->decimals, exact, static_cast<float>(exact), exactly)) << text;
    }
    // The keys print the exact value rounded as a decimal, a zero without its sign.
    EXPECT_EQ(roundedText(0.575, 2), "0.58");
    EXPECT_EQ(roundedText(-0.475, 2), "-0.48");
    EXPECT_EQ(roundedText(2.8125, 3), "2.813");
    EXPECT_EQ(roundedText(-0.0004, 3), "0.000");
    EXPECT_EQ(roundedText(-1234567.8915, 3), "-1234567.892");
    EXPECT_EQ(roundedUnits(0.00045, 4), 5);
    // The float range ends halfway between float's largest value and 2^128: that number
    // exactly is beyond it.
    EXPECT_TRUE(readAnswerNumber("340282356779733661637539395458142568448")->outOfRange);
    EXPECT_FALSE(readAnswerNumber("3.4028235e38")->outOfRange);
}

// The same in --check, as a student meets it on the built-in view.
TEST(Check, RightAsStudentsWriteItInCheck)
{
    const std::string folder = freshFolder("check-as-written");
    const std::string t1 = "1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n";
    const std::string r = "0.707107 0 -0.707107 0\n0 1 0 0\n0.707107 0 0.707107 0\n0 0 0 1\n";
    const std::string t2 = "1 0 0 0\n0 1 0 -25\n0 0 1 -28.2\n0 0 0 1\n";
    const std::string sh = "1 0 0.296296 0\n0 1 -0.277778 0\n0 0 1 0\n0 0 0 1\n";
    const std::string s = "0.024227 0 0 0\n0 0.024227 0 0\n0 0 0.017182 0\n0 0 0 1\n";
    auto total = [](const char* first) {
        return std::string(first) + " 0 -0.012055 0.093239\n-0.004759 0.024227 -0.004759 -0.082792\n"
               "0.01215 0 0.01215 -1.335008\n-0.01215 0 -0.01215 1.335008\n";
    };
    const std::string steps = "Paso 1 T\n" + t1 + "Paso 2 R\n" + r + "Paso 3 T\n" + t2 + "Paso 4 Sh\n" + sh +
                              "Paso 5 S\n" + s;
    const std::string allRight = "Paso 1 T  = : correct\nPaso 2 R  = : correct\nPaso 3 T  = : correct\n"
                                 "Paso 4 Sh = : correct\nPaso 5 S  = : correct\nTransformacion Total : correct\n";
    struct Case {
        std::string name, answers, out;
    } cases[] = {
        // The key to six decimals with T2 written as students write it: the working
        // decimals are six, and a total 16,761 units off is wrong.
        {"the key, T2 short", steps + "Transformacion Total\n" + total("0.022207"), allRight},
        {"the key, T2 short, a total far off", steps + "Transformacion Total\n" + total("0.110000"),
         allRight.substr(0, allRight.rfind("Transformacion")) +
             "Transformacion Total : wrong at row 1, column 1: 0.110000 given, 0.022207 expected\n"},
        // Titles as students write them, the steps' own names among them.
        {"titles", "Paso 1: T1\n" + t1 + "Paso 2: R\n" + r + "Paso 3: T2\n" + t2 + "Paso 4: SH\n" + sh +
                       "Paso 5: S\n" + s + "Total\n" + total("0.022207"), allRight},
        {"Matriz total", steps + "Matriz total =\n" + total("0.022207"), allRight},
        // A value that rounds to zero is expected without a sign (T1's -0).
        {"a zero's sign", "Paso 1 T\n1 0 0 -16\n0 1 0 5\n0 0 1 -54\n0 0 0 1\n",
         "Paso 1 T  = : wrong at row 2, column 4: 5 given, 0.000000 expected\nPaso 2 R  = : not answered\n"
         "Paso 3 T  = : not answered\nPaso 4 Sh = : not answered\nPaso 5 S  = : not answered\n"
         "Transformacion Total : not answered\n"},
        // R with rows that are not unit: named, and no "write at least" under a slip.
        {"R not normalized", "Paso 2 R\n1 0 -1 0\n0 2 0 0\n1 0 1 0\n0 0 0 1\n",
         "Paso 1 T  = : not answered\nPaso 2 R  = : wrong at row 1, column 1: 1 given, 0.707107 expected; "
         "its rows are not unit vectors: divide u, v and n each by its length\nPaso 3 T  = : not answered\n"
         "Paso 4 Sh = : not answered\nPaso 5 S  = : not answered\nTransformacion Total : not answered\n"},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/answers.txt";
        writeFile(path, c.answers);
        const CommandResult run = viewStepsWith({"LANGUAGE=en", "LANG=C.UTF-8"}, {"--check", path});
        EXPECT_EQ(run.out, c.out) << c.name;
        EXPECT_EQ(run.err, "") << c.name;
        EXPECT_EQ(run.exitStatus, c.out == allRight ? 0 : 1) << c.name;
    }
    // The parallel kind's own names of its Paso 4 steps.
    const std::string identity = "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    const std::string parallel = folder + "/parallel.txt";
    writeFile(parallel, "Paso 4: Tpar\n" + identity + "Paso 4: Spar\n" + identity);
    CommandResult named = viewStepsWith({"LANGUAGE=en", "LANG=C.UTF-8"}, {"--kind", "1", "--check", parallel});
    EXPECT_NE(named.out.find("Paso 4 T  = : wrong at row 2, column 4: 0 given, -15.000000 expected"), std::string::npos) << named.out;
    EXPECT_NE(named.out.find("Paso 4 S  = : wrong at row 1, column 1: 1 given, 0.050000 expected"), std::string::npos) << named.out;
    // The documented method cannot compute a view whose vrp.z is 0: refused, and what does.
    const std::string view = folder + "/origin.view";
    writeFile(view, "vrp 0 0 0\nvpn 0 0 1\nvup 0 1 0\nprp 0 0 10\nwindow -1 1 -1 1\nfront 1\nback -1\nkind 2\n");
    const std::string answers = folder + "/origin.txt";
    writeFile(answers, "Paso 1 T\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n");
    CommandResult run = viewStepsWith({"LANGUAGE=en", "LANG=C.UTF-8"}, {view, "--check", answers});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "warning: vrp.z = 0: the documented method cannot compute this view, as its perspective "
                       "shear divides by vrp.z; --method textbook computes it\n"
                       "--check: the documented method cannot compute this view: its shear divides by vrp.z, "
                       "which is 0; --method textbook computes it\n");
    run = viewStepsWith({"LANGUAGE=en", "LANG=C.UTF-8"}, {view, "--method", "textbook", "--check", answers});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Paso 1 T  = : correct");
    // --grade leaves such an exercise ungraded, with the same sentence.
    std::filesystem::create_directories(folder + "/ex");
    std::filesystem::create_directories(folder + "/answers");
    writeFile(folder + "/ex/ana.view", "vrp 0 0 0\nvpn 0 0 1\nvup 0 1 0\nprp 0 0 10\nwindow -1 1 -1 1\nfront 1\nback -1\nkind 2\n");
    writeFile(folder + "/answers/ana.txt", "Paso 1 T\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n");
    run = viewStepsWith({"LANGUAGE=en", "LANG=C.UTF-8"}, {"--grade", folder + "/ex", "--answers", folder + "/answers"});
    EXPECT_EQ(run.exitStatus, 1);
    // In the sheet as any spreadsheet may split it at ";": the "-" after it starts no formula.
    EXPECT_NE(run.out.find("ana.view: the documented method cannot compute this view: its shear divides by vrp.z, "
                           "which is 0;' --method textbook computes it"), std::string::npos) << run.out;
}

TEST(Check, TakesTheViewsNumbersAsWrittenNotTheirFloats)
{
    // vrp.x = 1234567.891 has ten significant digits; the float holds 1234567.875, which the
    // report prints. T1's row 1, column 4 is -1234567.891 as written, in the file or a flag.
    const std::string view = writeTempFile("big.view", "vrp 1234567.891 0 54\nvpn 1 0 1\nvup 0 1 0\n"
                                                       "prp 0 25 28.2\nwindow -20 20 -5 35\nfront -1\nback -30\n");
    const std::vector<std::vector<std::string>> views = {{view}, {"--vrp", "1234567.891,0,54"}};
    const std::string wrong = "wrong at row 1, column 4: ";
    struct Case {
        std::string given, line;
    } cases[] = {
        {"-1234567.891", "correct"},
        {"-1234567.875000", "correct"},  // the report's value, copied
        {"-1234567.875", "correct"},     // the float's value written whole
        {"-1234567.890", "correct"},     // one off in the last decimal
        {"-1234567.892", "correct"},
        {"-1234567.893", wrong + "-1234567.893 given, -1234567.891000 expected"},
        {"-1234567.9", wrong + "-1234567.9 given, -1234567.891000 expected; write at least 3 decimals"},
        {"-1234567.88", wrong + "-1234567.88 given, -1234567.891000 expected"},
    };
    for (const std::vector<std::string>& where : views) {
        for (const Case& c : cases) {
            std::vector<std::string> args = where;
            args.insert(args.end(), {"--check", writeTempFile("big.txt", "Paso 1 T =\n1 0 0 " + c.given +
                                                                         "\n0 1 0 -0\n0 0 1 -54\n0 0 0 1\n")});
            const CommandResult r = viewSteps(args);
            EXPECT_EQ(r.exitStatus, 1) << c.given << r.err;  // the other steps are not answered
            EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Paso 1 T  = : " + c.line) << where[0] << " " << c.given;
        }
    }
}

TEST(Check, AFractionIsItsExactValue)
{
    // Exercise 7 (kind 2): its shear holds -1/6 at row 1, column 3 (the report's -0.166667).
    const std::string e7 = writeTempFile("e7.view", viewSteps({"--exercise", "7", "--kind", "2"}).out);
    const std::string rest = "\n0 1 -3 0\n0 0 1 0\n0 0 0 1\n";
    struct Case {
        std::string value, line;
    } cases[] = {
        {"-1/6", "Paso 4 Sh = : correct"},
        {"\xE2\x88\x92" "1/6", "Paso 4 Sh = : correct"},
        {"-2/12", "Paso 4 Sh = : correct"},
        {"-0.5/3", "Paso 4 Sh = : correct"},
        {"-0.167", "Paso 4 Sh = : correct"},  // a hand-rounded copy, as any other number
        {"-0.1667", "Paso 4 Sh = : correct"},
        {"-0.168", "Paso 4 Sh = : correct"},
        {"-0.169", "Paso 4 Sh = : wrong at row 1, column 3: -0.169 given, -0.166667 expected"},
        {"-1/5", "Paso 4 Sh = : wrong at row 1, column 3: -1/5 given, -0.166667 expected"},
        {"1/6", "Paso 4 Sh = : wrong at row 1, column 3: 1/6 given, -0.166667 expected"},
    };
    for (const Case& c : cases) {
        CommandResult r = viewSteps({e7, "--check", writeTempFile("fraction.txt", "Paso 4 Sh\n1 0 " + c.value + " 0" + rest)});
        EXPECT_EQ(r.err, "") << c.value;
        EXPECT_NE(r.out.find("\n" + c.line + "\n"), std::string::npos) << c.value << "\n" << r.out;
    }
    // The reader itself: the quotient, correctly rounded; nothing for what is no fraction.
    EXPECT_EQ(readAnswerNumber("-1/6")->value, -1.0 / 6.0);
    EXPECT_EQ(readAnswerNumber("2.5/0.5")->value, 5.0);
    EXPECT_EQ(readAnswerNumber("0.707")->value, 0.707);
    EXPECT_TRUE(readAnswerNumber("1e39/1")->outOfRange);
    EXPECT_TRUE(readAnswerNumber("1/1e39")->outOfRange);
    EXPECT_FALSE(readAnswerNumber("1e30/1e-5")->outOfRange);
    EXPECT_TRUE(readAnswerNumber("1e30/1e-10")->outOfRange);
    for (const char* bad : {"1/0", "1/-6", "1/+6", "/6", "1/", "1/6/2", "nan/1", "1/inf", "1//6", "a/6"}) {
        EXPECT_FALSE(readAnswerNumber(bad)) << bad;
    }
}

TEST(Check, QuotesTheNumberAsWritten)
{
    // Exercise 1144's T2 holds -36.6 at row 3, column 4 (the report's -36.599998).
    const std::string e1144 = writeTempFile("e1144.view", viewSteps({"--exercise", "1144", "--kind", "2"}).out);
    struct Case {
        std::string value, line;
    } cases[] = {
        {"-36.61", "Paso 3 T  = : wrong at row 3, column 4: -36.61 given, -36.600000 expected"},
        // A student who writes a decimal comma reads the expected value with one.
        {"\xE2\x88\x92" "36,61", "Paso 3 T  = : wrong at row 3, column 4: -36,61 given, -36,600000 expected"},
        {"-3.661e1", "Paso 3 T  = : wrong at row 3, column 4: -3.661e1 given, -36.600000 expected"},
    };
    for (const Case& c : cases) {
        const std::string answers = "Paso 3 T =\n1 0 0 2\n0 1 0 0\n0 0 1 " + c.value + "\n0 0 0 1\n";
        CommandResult r = viewSteps({e1144, "--check", writeTempFile("quote.txt", answers)});
        EXPECT_NE(r.out.find("\n" + c.line + "\n"), std::string::npos) << r.out;
    }
}

TEST(Check, AMisnumberedTitleIsGradedAndAnExtraOneNamed)
{
    const auto& k = HOUSE_KIND3;
    auto rows = [](const ExpectedReport& report) {
        std::string t;
        for (const char* row : report.rows) t += std::string(row) + "\n";
        return t;
    };
    // The documented kind 3: S is Paso 5 and M is not reported; T names two steps.
    const std::string answers = "Paso 1 T =\n" + rows(k[0]) + "Paso 4 S =\n" + rows(k[4]) +
                                "Paso 6 M =\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 -1 0\n" +
                                "Paso 2 T =\n" + rows(k[2]);
    CommandResult r = viewSteps({"--check", writeTempFile("titles.txt", answers)});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Paso 1 T  = : correct\nPaso 2 R  = : not answered\nPaso 3 T  = : not answered\n"
                     "Paso 4 Sh = : not answered\n"
                     "Paso 5 S  = : correct (written as \"Paso 4 S\", line 6)\n"
                     "Transformacion Total : not answered\n"
                     "Paso 6 M (line 11): M, given with the exercise, not graded\n"
                     "Paso 2 T (line 16): not a step of this exercise, not graded\n");
    // The parallel kind: its S is Paso 4; "Paso 5 S" is that step. Given twice, by its own
    // title too, the renumbered one is the extra.
    const std::string s4 = "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    r = viewSteps({"--kind", "1", "--check", writeTempFile("titles.txt", "Paso 5 S\n" + s4 + "Paso 4 S\n" + s4)});
    EXPECT_NE(r.out.find("\nPaso 4 S  = : wrong at row 1, column 1: 1 given, 0.050000 expected\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nPaso 5 S (line 1): not a step of this exercise, not graded\n"), std::string::npos) << r.out;
    r = viewSteps({"--kind", "1", "--check", writeTempFile("titles.txt", "Paso 5 S\n" + s4)});
    EXPECT_NE(r.out.find("\nPaso 4 S  = : wrong at row 1, column 1: 1 given, 0.050000 expected "
                         "(written as \"Paso 5 S\", line 1)\n"), std::string::npos) << r.out;
}

// M is given with the documented kind 3: a student who writes it out is told so, and where
// a number of it is not M's; in kind 2 there is no M at all.
TEST(Check, AWrittenMIsNamedAsTheGivenM)
{
    struct Case {
        const char* kind;
        std::string answers;
        std::string line;
    };
    const std::string m = "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 -1 0\n";
    const std::vector<Case> cases = {
        {"3", "Paso 6 M =\n" + m, "Paso 6 M (line 1): M, given with the exercise, not graded"},
        {"3", "paso 6: m\n1.000 0 0 0\n0 1 0 0\n0 0 1.0 -0\n0 0 -1 0\n",
         "paso 6: m (line 1): M, given with the exercise, not graded"},
        {"3", "Paso 7 M\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 1 0\n",
         "Paso 7 M (line 1): M, given with the exercise, not graded; at row 4, column 3 M has -1, 1 given"},
        {"3", "Paso 6 M\n1 0 0 0\n0 1 0 0\n0 0 1 0.0001\n0 0 -1 0\n",
         "Paso 6 M (line 1): M, given with the exercise, not graded; at row 3, column 4 M has 0, 0.0001 given"},
        // A row that cannot be read leaves its numbers unknown: none of them is named.
        {"3", "Paso 6 M\n1 0 0 0\n0 5 0\n0 0 1 0\n0 0 -1 0\n",
         "Paso 6 M (line 1): M, given with the exercise, not graded"},
        {"2", "Paso 6 M =\n" + m, "Paso 6 M (line 1): not a step of this exercise, not graded"},
    };
    for (const Case& c : cases) {
        CommandResult r = viewSteps({"check", "--kind", c.kind, writeTempFile("m.txt", c.answers)});
        EXPECT_EQ(r.exitStatus, 1) << c.answers;
        EXPECT_NE(r.out.find("\nTransformacion Total : not answered\n" + c.line + "\n"), std::string::npos) << r.out;
    }
    CommandResult r = viewStepsWith({"LANGUAGE=es", "LANG=es_ES.UTF-8"}, {"check", writeTempFile("m.txt", "Paso 7 M\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 1 0\n")});
    EXPECT_NE(r.out.find("\nPaso 7 M (línea 1): es M, que da el ejercicio; no se corrige; en la fila 4, columna 3, "
                         "M tiene -1 y pusiste 1\n"), std::string::npos) << r.out;
}

// ---- Checking by hand: the exercises and their checks --------------------------------

struct Exercise {
    ViewSpec view;
    WrittenView written;
    ProjectionKind kind;
    NormalizationMethod method;
    ViewNormalization n;
    ExactNormalization exact;
};

Exercise exerciseOf(uint32_t seed, ProjectionKind kind, NormalizationMethod method)
{
    Exercise e{};
    const ViewReading reading = parseViewText(exerciseViewFile(seed, kind, method), "exercise");
    e.view = reading.settings.view;
    e.written = writtenView(reading.settings);
    e.kind = kind;
    e.method = method;
    buildNormalization(e.view, kind, method, e.n);
    e.exact = buildExactNormalization(e.written, kind, method);
    return e;
}

std::vector<StepCheck> checked(const Exercise& e, const std::string& answers, const Acceptance& rule = {})
{
    const AnswerReading reading = parseAnswers(answers, "answers", reportTitles(e.n));
    EXPECT_EQ(reading.errors, std::vector<std::string>{}) << answers;
    return checkSteps(reading.answers, e.n, e.written, e.kind, e.method, rule);
}

std::string verdicts(const std::vector<StepCheck>& steps)
{
    std::string t;
    for (const StepCheck& s : steps) t += checkLine(s) + "\n";
    return t;
}

// ---- Hand work: every hand procedure right, what no hand procedure gives wrong ----------

// A matrix worked out here, in long double: row-major, acting on column vectors.
using Hand = std::array<long double, 16>;

Hand handProduct(const Hand& a, const Hand& b)
{
    Hand out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) out[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return out;
}

Hand handIdentity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Hand handTranslation(long double x, long double y, long double z)
{
    return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

// value to d decimals as a person rounds the decimal: halves away from zero, a product's
// binary hair (0.3535 held as 0.35349999...) taken for the half it is.
long double roundedDecimal(long double value, int d)
{
    const long double scale = std::pow(10.0L, d), scaled = value * scale;
    const long double below = std::floor(scaled);
    const long double fraction = scaled - below;
    const long double hair = 1e-9L * std::max(1.0L, std::fabs(scaled));
    if (std::fabs(fraction - 0.5L) <= hair) return (scaled > 0 ? below + 1 : below) / scale;
    return std::round(scaled) / scale;
}

// value cut to d decimals toward zero; a value on them (up to the hair) stays.
long double cutDecimal(long double value, int d)
{
    const long double scale = std::pow(10.0L, d), scaled = value * scale;
    if (std::fabs(scaled - std::round(scaled)) <= 1e-9L * std::max(1.0L, std::fabs(scaled))) return std::round(scaled) / scale;
    return std::trunc(scaled) / scale;
}

Hand handRounded(Hand m, int d, bool cut = false)
{
    for (long double& v : m) v = cut ? cutDecimal(v, d) : roundedDecimal(v, d);
    return m;
}

// An exercise's steps worked out here from its view's numbers with the formulas of the
// guide (docs/steps.md, docs/methods.md), in the order they are applied; title is empty for
// the documented kind 3's M, applied and not reported.
struct HandStep {
    std::string title;
    Hand m;
};
struct HandExercise {
    Exercise e;
    std::string file;
    std::vector<HandStep> steps;
};

HandExercise handExercise(uint32_t seed, ProjectionKind kind, NormalizationMethod method)
{
    HandExercise x{exerciseOf(seed, kind, method), exerciseViewFile(seed, kind, method), {}};
    // The view's numbers as the file writes them.
    std::map<std::string, std::vector<long double>> v;
    std::istringstream lines(x.file);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key, word;
        words >> key;
        while (words >> word) {
            if (key != "kind" && key != "method" && key != "#") v[key].push_back(std::stold(word));
        }
    }
    const std::vector<long double> &vrp = v["vrp"], &vpn = v["vpn"], &vup = v["vup"], &prp = v["prp"], &w = v["window"];
    const long double front = v["front"][0], back = v["back"][0];
    auto cross = [](std::array<long double, 3> a, std::array<long double, 3> b) {
        return std::array<long double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    auto unit = [](std::array<long double, 3> a) {
        const long double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        return std::array<long double, 3>{a[0] / l, a[1] / l, a[2] / l};
    };
    const std::array<long double, 3> n = unit({vpn[0], vpn[1], vpn[2]}),
                                     u = unit(cross({vup[0], vup[1], vup[2]}, {vpn[0], vpn[1], vpn[2]})),
                                     vv = cross(n, u);
    const Hand r = {u[0], u[1], u[2], 0, vv[0], vv[1], vv[2], 0, n[0], n[1], n[2], 0, 0, 0, 0, 1};
    const long double cu = (w[0] + w[1]) / 2, cv = (w[2] + w[3]) / 2;
    Hand alongDop = handIdentity();  // the shear along DOP = CW - prp
    alongDop[2] = (cu - prp[0]) / prp[2];
    alongDop[6] = (cv - prp[1]) / prp[2];
    const bool textbook = method == NormalizationMethod::Textbook;
    x.steps.push_back({"Paso 1 T =", handTranslation(-vrp[0], -vrp[1], -vrp[2])});
    x.steps.push_back({"Paso 2 R =", r});
    if (kind == PROJ_PARALLEL) {
        x.steps.push_back({"Paso 3 Sh =", alongDop});
        x.steps.push_back({"Paso 4 T =", handTranslation(-cu, -cv, -front)});
        Hand s = handIdentity();
        s[0] = 2 / (w[1] - w[0]);
        s[5] = 2 / (w[3] - w[2]);
        s[10] = 1 / (front - back);
        x.steps.push_back({"Paso 4 S =", s});
        return x;
    }
    x.steps.push_back({"Paso 3 T =", handTranslation(-prp[0], -prp[1], -prp[2])});
    Hand fromVrp = handIdentity();
    fromVrp[2] = -(cu - vrp[0]) / vrp[2];
    fromVrp[6] = -(cv - vrp[1]) / vrp[2];
    x.steps.push_back({"Paso 4 Sh =", textbook ? alongDop : fromVrp});
    const long double d = back - prp[2];
    Hand s = handIdentity();
    s[0] = -2 * prp[2] / (w[1] - w[0]) / d;
    s[5] = -2 * prp[2] / (w[3] - w[2]) / d;
    s[10] = (!textbook && kind == PROJ_PERSPECTIVE ? 1 : -1) / d;
    x.steps.push_back({"Paso 5 S =", s});
    if (kind == PROJ_PERSPECTIVE_TO_PARALLEL) {
        Hand m = handIdentity();
        m[14] = -1;
        m[15] = 0;
        if (textbook) {
            const long double zmin = -(front - prp[2]) / d;
            m[10] = 1 / (1 + zmin);
            m[11] = -zmin / (1 + zmin);
        }
        x.steps.push_back({textbook ? "Paso 6 M =" : "", m});
    }
    return x;
}

// A matrix as a student writes it: whole where the value it comes from is whole (T1's 1 0 0
// -16), the others with d decimals.
std::string handWritten(const std::string& title, const Hand& m, int d, const Hand& from)
{
    std::string t = title + "\n";
    char value[64];
    for (int i = 0; i < 16; ++i) {
        if (from[i] == std::round(from[i]) && m[i] == from[i]) {
            std::snprintf(value, sizeof value, "%.0Lf", m[i] == 0 ? 0.0L : m[i]);
        } else {
            std::snprintf(value, sizeof value, "%.*Lf", d, m[i]);
        }
        t += std::string(value) + (i % 4 == 3 ? "\n" : " ");
    }
    return t;
}

// The steps as written, each to d decimals (M as it is), and the text of the printed ones.
std::vector<Hand> handSteps(const HandExercise& x, int d)
{
    std::vector<Hand> steps;
    for (const HandStep& s : x.steps) steps.push_back(s.title.empty() ? s.m : handRounded(s.m, d));
    return steps;
}

std::string stepsText(const HandExercise& x, const std::vector<Hand>& steps, int d, int leftOut = -1)
{
    std::string t;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!x.steps[i].title.empty() && static_cast<int>(i) != leftOut) {
            t += handWritten(x.steps[i].title, steps[i], d, x.steps[i].m);
        }
    }
    return t;
}

// The ways a student multiplies steps A1 .. An (in the order applied) by hand: the right
// part Ak···A1 from A1 and the left part An···Ak+1 from An, for every split k (k = n-1: T1
// first; k = 1: the last step first), each partial product rounded or cut to d decimals; and
// the whole product unrounded.
std::vector<Hand> handTotals(const std::vector<Hand>& a, int d)
{
    const size_t n = a.size();
    Hand whole = a[0];
    for (size_t i = 1; i < n; ++i) whole = handProduct(a[i], whole);
    std::vector<Hand> totals = {whole};
    for (bool cut : {false, true}) {
        for (size_t k = 1; k < n; ++k) {
            Hand right = a[0], left = a[n - 1];
            for (size_t j = 1; j < k; ++j) right = handRounded(handProduct(a[j], right), d, cut);
            for (size_t j = n - 1; j-- > k;) left = handRounded(handProduct(left, a[j]), d, cut);
            totals.push_back(handProduct(left, right));
        }
    }
    return totals;
}

const std::string TOTAL = "Transformacion Total";

TEST(HandWork, EveryHandProcedureIsRightAndWhatNoHandGivesIsWrong)
{
    int exercises = 0, procedures = 0, tried = 0, moved = 0, followed = 0, totalSlips = 0;
    for (ProjectionKind kind : {PROJ_PARALLEL, PROJ_PERSPECTIVE, PROJ_PERSPECTIVE_TO_PARALLEL}) {
        for (NormalizationMethod method : {NormalizationMethod::Documented, NormalizationMethod::Textbook}) {
            for (uint32_t seed = 0; seed < 25; ++seed) {
                const HandExercise x = handExercise(seed, kind, method);
                const Exercise& e = x.e;
                SCOPED_TRACE(x.file);
                ++exercises;
                auto allRight = [&](const std::string& answers, const std::string& what) {
                    const std::vector<StepCheck> checks = checked(e, answers);
                    for (const StepCheck& c : checks) {
                        ASSERT_EQ(c.verdict, Verdict::Correct) << what << "\n" << answers << verdicts(checks);
                    }
                };
                std::vector<Hand> keySteps;
                for (const HandStep& s : x.steps) keySteps.push_back(s.m);
                const Hand key = handTotals(keySteps, 6)[0];
                for (int d : {3, 4, 6}) {
                    const std::vector<Hand> steps = handSteps(x, d);
                    const std::string text = stepsText(x, steps, d);
                    const std::vector<Hand> totals = handTotals(steps, d);
                    // The range of the hand totals, element by element.
                    Hand low = totals[0], high = totals[0];
                    for (const Hand& t : totals) {
                        for (int i = 0; i < 16; ++i) {
                            low[i] = std::min(low[i], t[i]);
                            high[i] = std::max(high[i], t[i]);
                        }
                    }
                    // Each procedure's total, rounded or cut to d decimals: right.
                    for (size_t p = 0; p < totals.size(); ++p) {
                        for (bool cut : {false, true}) {
                            const std::string total = handWritten(TOTAL, handRounded(totals[p], d, cut), d, totals[0]);
                            allRight(text + total, std::to_string(d) + " decimals, procedure " + std::to_string(p));
                            ++procedures;
                        }
                    }
                    // The total alone, or with a step left out: judged from the key's steps
                    // rounded to d decimals, the same.
                    const std::string first = handWritten(TOTAL, handRounded(totals[1], d), d, totals[0]);
                    std::vector<StepCheck> alone = checked(e, first);
                    ASSERT_EQ(alone.back().verdict, Verdict::Correct) << first << verdicts(alone);
                    alone = checked(e, stepsText(x, steps, d, static_cast<int>(seed % 4)) + first);
                    ASSERT_EQ(alone.back().verdict, Verdict::Correct) << verdicts(alone);

                    // An element moved 5 % (3 decimals) or 20 units (6 decimals) beyond the
                    // hand totals and one unit more: wrong, that element named first.
                    if (d == 4) continue;
                    const long double unit = std::pow(10.0L, -d);
                    for (int at = 0; at < 16; ++at) {
                        const long double exact = totals[0][at];
                        const long double away = d == 3 ? std::fabs(exact) * 0.05L : 20 * unit;
                        if (away < 3 * unit) continue;
                        {
                            const long double sign = (seed + static_cast<uint32_t>(at)) % 2 ? 1.0L : -1.0L;
                            ++tried;
                            Hand off = handRounded(totals[0], d);
                            off[at] = roundedDecimal(exact + sign * away, d);
                            // Also away from the key's exact total: it and the hand totals
                            // join into one range of what is right.
                            const long double from = std::min(roundedDecimal(low[at], d), roundedDecimal(key[at], d));
                            const long double to = std::max(roundedDecimal(high[at], d), roundedDecimal(key[at], d));
                            const bool outside = off[at] < from - 1.5L * unit || off[at] > to + 1.5L * unit;
                            const bool inside = off[at] > roundedDecimal(low[at], d) - 0.5L * unit &&
                                                off[at] < roundedDecimal(high[at], d) + 0.5L * unit;
                            const std::vector<StepCheck> c = checked(e, text + handWritten(TOTAL, off, d, totals[0]));
                            if (outside) {
                                ++moved;
                                ASSERT_EQ(c.back().verdict, Verdict::Wrong)
                                    << d << " decimals, element " << at << ": " << static_cast<double>(off[at])
                                    << " beyond " << static_cast<double>(low[at]) << " .. " << static_cast<double>(high[at])
                                    << "\n" << text << verdicts(c);
                                ASSERT_EQ(c.back().wrong.front().index, at) << verdicts(c);
                            } else if (inside) {
                                ASSERT_EQ(c.back().verdict, Verdict::Correct) << verdicts(c);
                            }
                        }
                    }
                }

                // Nonsense earns nothing: all-zero, all-identity and all-transposed steps
                // with the total their product.
                const int d = 3 + static_cast<int>(seed % 2);
                const std::vector<Hand> right = handSteps(x, d);
                std::vector<Hand> zeros = right, identities = right, transposes = right;
                for (size_t i = 0; i < right.size(); ++i) {
                    if (x.steps[i].title.empty()) continue;
                    zeros[i] = Hand{};
                    identities[i] = handIdentity();
                    for (int k = 0; k < 16; ++k) transposes[i][k] = right[i][4 * (k % 4) + k / 4];
                }
                for (const std::vector<Hand>* nonsense : {&zeros, &identities, &transposes}) {
                    const std::vector<StepCheck> c =
                        checked(e, stepsText(x, *nonsense, d) + handWritten(TOTAL, handRounded(handTotals(*nonsense, d)[1], d), d, handTotals(*nonsense, d)[0]));
                    ASSERT_EQ(c.back().verdict, Verdict::Wrong) << verdicts(c);
                }

                // One step slipped, rounded, and the total worked from it by hand: it follows,
                // and the slip is named.
                std::vector<Hand> slipped = right;
                const bool rAsymmetric = std::fabs(right[1][2] - right[1][8]) > 0.01L;
                if (rAsymmetric) {
                    for (int k = 0; k < 16; ++k) slipped[1][k] = right[1][4 * (k % 4) + k / 4];
                } else {
                    for (int k : {3, 7, 11}) slipped[0][k] = -right[0][k];
                }
                if (slipped != right) {
                    const std::vector<Hand> totals = handTotals(slipped, d);
                    const std::vector<StepCheck> c =
                        checked(e, stepsText(x, slipped, d) + handWritten(TOTAL, handRounded(totals[seed % totals.size()], d), d, totals[0]));
                    ASSERT_EQ(c[rAsymmetric ? 1 : 0].slip.name, rAsymmetric ? "R transposed" : "T1 translation sign flipped")
                        << verdicts(c);
                    ASSERT_EQ(c.back().verdict, Verdict::FollowsFromSteps) << verdicts(c);
                    ++followed;
                }

                // A slip in a total worked by hand is named as in an exact one: the steps
                // multiplied in the wrong order, and (the documented kind 3) M left out.
                std::vector<Hand> reversed(right.rbegin(), right.rend());
                const std::vector<Hand> withoutM(right.begin(), right.end() - (x.steps.back().title.empty() ? 1 : 0));
                std::vector<std::pair<std::vector<Hand>, std::string>> slips = {{reversed, "total in the wrong order"}};
                if (withoutM.size() < right.size()) slips.push_back({withoutM, "total without M"});
                for (const auto& [list, name] : slips) {
                    ++totalSlips;
                    const std::vector<Hand> totals = handTotals(list, d);
                    const std::vector<StepCheck> c =
                        checked(e, stepsText(x, right, d) + handWritten(TOTAL, handRounded(totals[seed % totals.size()], d), d, totals[0]));
                    ASSERT_EQ(c.back().verdict, Verdict::Wrong) << verdicts(c);
                    EXPECT_EQ(c.back().slip.name, name) << verdicts(c);
                }
            }
        }
    }
    EXPECT_EQ(exercises, 150);
    EXPECT_GT(procedures, 6000);
    EXPECT_GT(followed, 120);
    EXPECT_EQ(totalSlips, 175);
    // Most moved elements lie beyond the hand work (the others are within it, and right).
    EXPECT_GT(moved, tried * 3 / 4) << moved << " of " << tried;
}

// ---- Tie-rich views against an exact reference -----------------------------------------

// Numbers worked here exactly, as fractions: a student's decimals, the steps of a view of
// small integers and halves, every product.
using Rational = boost::multiprecision::cpp_rational;
using ExactHand = std::array<Rational, 16>;

ExactHand exactProduct(const ExactHand& a, const ExactHand& b)
{
    ExactHand out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) out[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return out;
}

ExactHand exactIdentity()
{
    ExactHand m;
    for (int i = 0; i < 4; ++i) m[5 * i] = 1;
    return m;
}

ExactHand exactTranslation(const Rational& x, const Rational& y, const Rational& z)
{
    ExactHand m = exactIdentity();
    m[3] = x;
    m[7] = y;
    m[11] = z;
    return m;
}

// How a person brings a value to d decimals.
enum class Way { HalfUp, HalfEven, Cut };

// x to d decimals: half away from zero (the usual "half up"), half to even, or cut.
Rational exactRounded(const Rational& x, int d, Way way)
{
    const boost::multiprecision::cpp_int scale = boost::multiprecision::pow(boost::multiprecision::cpp_int(10), d);
    const Rational scaled = x * scale;
    const boost::multiprecision::cpp_int n = numerator(scaled), m = denominator(scaled);
    boost::multiprecision::cpp_int kept = n / m;  // toward zero
    const Rational rest = abs(scaled - Rational(kept));
    const int sign = scaled < 0 ? -1 : 1;
    if ((way == Way::HalfUp && rest >= Rational(1, 2)) ||
        (way == Way::HalfEven && (rest > Rational(1, 2) || (rest == Rational(1, 2) && kept % 2 != 0)))) {
        kept += sign;
    }
    return Rational(kept, scale);
}

ExactHand exactRounded(ExactHand m, int d, Way way)
{
    for (Rational& v : m) v = exactRounded(v, d, way);
    return m;
}

// A decimal as a student writes it, its trailing zeros left off as Python's round and
// calculators print it: "0.02", "0", "-28.5"; or with places decimals when given, zeros
// kept ("0.0200"). x is a decimal of at most 12 places.
std::string shortDecimal(const Rational& x, int places = -1)
{
    const Rational scaled = abs(x) * Rational(boost::multiprecision::pow(boost::multiprecision::cpp_int(10), 12));
    EXPECT_EQ(denominator(scaled), 1) << x;
    std::string digits = numerator(scaled).str();
    if (digits.size() < 13) digits.insert(0, 13 - digits.size(), '0');
    digits.insert(digits.size() - 12, ".");
    if (places >= 0) {
        digits.resize(digits.size() - static_cast<size_t>(12 - places));
    } else {
        while (digits.back() == '0') digits.pop_back();
    }
    if (digits.back() == '.') digits.pop_back();
    return (x < 0 && digits.find_first_not_of("0.") != std::string::npos ? "-" : "") + digits;
}

std::string shortWritten(const std::string& title, const ExactHand& m, int places = -1)
{
    std::string t = title + "\n";
    for (int i = 0; i < 16; ++i) t += shortDecimal(m[i], places) + (i % 4 == 3 ? "\n" : " ");
    return t;
}

// A view of small integers and halves looking down -z (R is the identity), whose shears are
// multiples of 1/16 and scales of 1/16 and 1/32: rich in values that end in 5 past the
// decimals asked, where a rounding by the double's binary value goes astray.
struct TieView {
    Rational vrp[3], prp[3], window[4], front, back;
    ProjectionKind kind;
    NormalizationMethod method;
};

TieView tieView(std::mt19937& random, ProjectionKind kind, NormalizationMethod method)
{
    auto pick = [&](std::initializer_list<int> from) { return *(from.begin() + random() % from.size()); };
    auto half = [&](int lo, int hi) { return Rational(lo * 2 + static_cast<int>(random() % static_cast<unsigned>(2 * (hi - lo) + 1)), 2); };
    TieView v;
    v.kind = kind;
    v.method = method;
    v.vrp[0] = half(-6, 6);
    v.vrp[1] = half(-6, 6);
    v.vrp[2] = pick({-8, -4, -2, 2, 4, 8});
    v.prp[0] = half(-4, 4);
    v.prp[1] = half(-4, 4);
    v.prp[2] = pick({8, 16});
    const int width = pick({2, 4, 8, 16}), height = pick({2, 4, 8});
    const int umin = pick({-8, -5, -2, 0, 3});
    const int vmin = pick({-6, -3, 0, 1});
    v.window[0] = umin;
    v.window[1] = umin + width;
    v.window[2] = vmin;
    v.window[3] = vmin + height;
    v.front = pick({1, 2, 4});
    v.back = v.prp[2] - pick({16, 32});  // d = back - prp.z: -16 or -32
    return v;
}

std::string tieViewFile(const TieView& v)
{
    auto n = [](const Rational& x) { return shortDecimal(x); };
    return "vrp " + n(v.vrp[0]) + " " + n(v.vrp[1]) + " " + n(v.vrp[2]) + "\nvpn 0 0 1\nvup 0 1 0\nprp " +
           n(v.prp[0]) + " " + n(v.prp[1]) + " " + n(v.prp[2]) + "\nwindow " + n(v.window[0]) + " " +
           n(v.window[1]) + " " + n(v.window[2]) + " " + n(v.window[3]) + "\nfront " + n(v.front) +
           "\nback " + n(v.back) + "\nkind " + std::to_string(static_cast<int>(v.kind)) + "\nmethod " +
           (v.method == NormalizationMethod::Textbook ? "textbook" : "documented") + "\n";
}

// The view's steps worked exactly from the guide's formulas, in the order applied; the
// documented kind 3's M with an empty title.
std::vector<std::pair<std::string, ExactHand>> tieSteps(const TieView& v)
{
    const Rational cu = (v.window[0] + v.window[1]) / 2, cv = (v.window[2] + v.window[3]) / 2;
    const bool textbook = v.method == NormalizationMethod::Textbook;
    std::vector<std::pair<std::string, ExactHand>> steps;
    steps.push_back({"Paso 1 T =", exactTranslation(-v.vrp[0], -v.vrp[1], -v.vrp[2])});
    steps.push_back({"Paso 2 R =", exactIdentity()});
    ExactHand alongDop = exactIdentity();
    alongDop[2] = (cu - v.prp[0]) / v.prp[2];
    alongDop[6] = (cv - v.prp[1]) / v.prp[2];
    if (v.kind == PROJ_PARALLEL) {
        steps.push_back({"Paso 3 Sh =", alongDop});
        steps.push_back({"Paso 4 T =", exactTranslation(-cu, -cv, -v.front)});
        ExactHand s = exactIdentity();
        s[0] = 2 / (v.window[1] - v.window[0]);
        s[5] = 2 / (v.window[3] - v.window[2]);
        s[10] = 1 / (v.front - v.back);
        steps.push_back({"Paso 4 S =", s});
        return steps;
    }
    steps.push_back({"Paso 3 T =", exactTranslation(-v.prp[0], -v.prp[1], -v.prp[2])});
    ExactHand fromVrp = exactIdentity();
    fromVrp[2] = -(cu - v.vrp[0]) / v.vrp[2];
    fromVrp[6] = -(cv - v.vrp[1]) / v.vrp[2];
    steps.push_back({"Paso 4 Sh =", textbook ? alongDop : fromVrp});
    const Rational d = v.back - v.prp[2];
    ExactHand s = exactIdentity();
    s[0] = -2 * v.prp[2] / (v.window[1] - v.window[0]) / d;
    s[5] = -2 * v.prp[2] / (v.window[3] - v.window[2]) / d;
    s[10] = Rational(!textbook && v.kind == PROJ_PERSPECTIVE ? 1 : -1) / d;
    steps.push_back({"Paso 5 S =", s});
    if (v.kind == PROJ_PERSPECTIVE_TO_PARALLEL) {
        ExactHand m = exactIdentity();
        m[14] = -1;
        m[15] = 0;
        if (textbook) {
            const Rational zmin = -(v.front - v.prp[2]) / d;
            m[10] = 1 / (1 + zmin);
            m[11] = -zmin / (1 + zmin);
        }
        steps.push_back({textbook ? "Paso 6 M =" : "", m});
    }
    return steps;
}

// Every hand procedure's total on steps a (in the order applied) at d decimals, unrounded:
// the whole product, and for every split k the right part from A1 and the left part from
// An, each partial product brought to d decimals by way.
std::vector<ExactHand> exactHandTotals(const std::vector<ExactHand>& a, int d)
{
    const size_t n = a.size();
    ExactHand whole = a[0];
    for (size_t i = 1; i < n; ++i) whole = exactProduct(a[i], whole);
    std::vector<ExactHand> totals = {whole};
    for (Way way : {Way::HalfUp, Way::HalfEven, Way::Cut}) {
        for (size_t k = 1; k < n; ++k) {
            ExactHand right = a[0], left = a[n - 1];
            for (size_t j = 1; j < k; ++j) right = exactRounded(exactProduct(a[j], right), d, way);
            for (size_t j = n - 1; j-- > k;) left = exactRounded(exactProduct(left, a[j]), d, way);
            totals.push_back(exactProduct(left, right));
        }
    }
    return totals;
}

TEST(HandWork, TieRichViewsAgainstAnExactReference)
{
    std::mt19937 random(35);
    int views = 0, honest = 0, wrong = 0, ties = 0;
    const std::pair<ProjectionKind, NormalizationMethod> kinds[] = {
        {PROJ_PARALLEL, NormalizationMethod::Documented},
        {PROJ_PERSPECTIVE, NormalizationMethod::Documented},
        {PROJ_PERSPECTIVE, NormalizationMethod::Textbook},
        {PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented},
        {PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Textbook}};
    for (int round = 0; round < 6; ++round) {
        for (const auto& [kind, method] : kinds) {
            const TieView v = tieView(random, kind, method);
            const std::string file = tieViewFile(v);
            SCOPED_TRACE(file);
            const ViewReading reading = parseViewText(file, "tie");
            ASSERT_EQ(reading.errors, std::vector<std::string>{});
            Exercise e{};
            e.view = reading.settings.view;
            e.written = writtenView(reading.settings);
            e.kind = kind;
            e.method = method;
            buildNormalization(e.view, kind, method, e.n);
            ++views;
            const auto steps = tieSteps(v);
            std::vector<ExactHand> key;
            for (const auto& s : steps) key.push_back(s.second);
            const ExactHand exact = exactHandTotals(key, 6)[0];
            auto expectAll = [&](const std::string& answers, Verdict verdict, const std::string& what) {
                const std::vector<StepCheck> checks = checked(e, answers);
                for (const StepCheck& c : checks) {
                    if (c.verdict == Verdict::NotAnswered) continue;
                    const bool isTotal = &c == &checks.back();
                    ASSERT_EQ(c.verdict, isTotal ? verdict : Verdict::Correct) << what << "\n" << answers << verdicts(checks);
                }
            };
            for (int d : {3, 4, 6}) {
                const Rational unit(1, boost::multiprecision::pow(boost::multiprecision::cpp_int(10), d));
                for (Way stepWay : {Way::HalfUp, Way::HalfEven}) {
                    // The printed steps to d decimals, trailing zeros left off (T1, T2 and
                    // every exact value written as short as it is), M as it is.
                    std::vector<ExactHand> given;
                    std::string text;
                    for (const auto& [title, m] : steps) {
                        given.push_back(title.empty() ? m : exactRounded(m, d, stepWay));
                        if (!title.empty()) text += shortWritten(title, given.back());
                        for (const Rational& x : m) ties += !title.empty() && exactRounded(x, d, Way::HalfUp) != exactRounded(x, d, Way::HalfEven);
                    }
                    const std::vector<ExactHand> totals = exactHandTotals(given, d);
                    // Every procedure's total, rounded either way or cut: right, with the
                    // steps, and alone when the steps were rounded half up as the key's are.
                    std::set<std::string> written;
                    for (const ExactHand& t : totals) {
                        for (Way way : {Way::HalfUp, Way::HalfEven, Way::Cut}) written.insert(shortWritten(TOTAL, exactRounded(t, d, way)));
                    }
                    written.insert(shortWritten(TOTAL, exactRounded(exact, d, Way::HalfUp)));
                    for (const std::string& total : written) {
                        expectAll(text + total, Verdict::Correct, std::to_string(d) + " decimals, with the steps");
                        if (stepWay == Way::HalfUp) expectAll(total, Verdict::Correct, "the total alone");
                        ++honest;
                    }
                    // One step left out: the same totals right.
                    const std::string lessT1 = text.substr(text.find("Paso 2"));
                    expectAll(lessT1 + *written.begin(), Verdict::Correct, "T1 left out");
                    // What must be wrong: an element 2 units below the one range of what is
                    // right (the exact total and every procedure's), 20 units above it, 5 %
                    // off, nonsense.
                    for (int at = 0; at < 16 && stepWay == Way::HalfUp; ++at) {
                        Rational low = exact[at], high = exact[at];
                        for (const ExactHand& t : totals) {
                            low = std::min(low, t[at]);
                            high = std::max(high, t[at]);
                        }
                        const double reported = e.n.total.e[at];
                        std::vector<Rational> offs = {exactRounded(low, d, Way::HalfUp) - 2 * unit,
                                                      exactRounded(high, d, Way::HalfUp) + 20 * unit};
                        if (abs(exact[at]) * Rational(5, 100) > 3 * unit) offs.push_back(exactRounded(exact[at] * Rational(105, 100), d, Way::HalfUp));
                        for (const Rational& off : offs) {
                            if (off >= exactRounded(low, d, Way::HalfUp) - unit && off <= exactRounded(high, d, Way::HalfUp) + unit) continue;
                            // Six decimals copied from the report's float are right too.
                            if (d == 6 && std::fabs(off.convert_to<double>() - reported) <= 1.5e-6) continue;
                            ExactHand t = exactRounded(exact, d, Way::HalfUp);
                            t[at] = off;
                            expectAll(text + shortWritten(TOTAL, t, d), Verdict::Wrong, "element " + std::to_string(at) + " off");
                            ++wrong;
                        }
                    }
                    ExactHand nonsense;
                    for (int i = 0; i < 16; ++i) nonsense[i] = Rational(7123 + i, 1000);
                    expectAll(text + shortWritten(TOTAL, nonsense), Verdict::Wrong, "nonsense");
                }
            }
        }
    }
    EXPECT_EQ(views, 30);
    EXPECT_GT(honest, 700);
    EXPECT_GT(wrong, 1500);
    EXPECT_GT(ties, 50);  // the views are tie-rich indeed
    std::printf("%d views: %d honest totals right, %d wrong ones wrong, %d step values on a tie\n", views, honest, wrong, ties);
}

TEST(HandWork, TheOtherMethodsTotalWorkedByHandIsNamed)
{
    // Kind 3: one method's steps to 3 decimals multiplied from T1, every partial product
    // rounded, given alone where the other method was asked for. The other method's steps
    // as the student rounds them, not their exact values, are what that total comes from.
    for (NormalizationMethod method : {NormalizationMethod::Documented, NormalizationMethod::Textbook}) {
        const bool textbook = method == NormalizationMethod::Textbook;
        for (uint32_t seed = 0; seed < 12; ++seed) {
            const HandExercise x = handExercise(seed, PROJ_PERSPECTIVE_TO_PARALLEL, method);
            SCOPED_TRACE(x.file);
            const std::vector<Hand> steps = handSteps(x, 3);
            const std::vector<Hand> totals = handTotals(steps, 3);
            const Hand fromT1 = totals[steps.size() - 1];  // the split with T1 first all the way
            Exercise asked = x.e;
            asked.method = textbook ? NormalizationMethod::Documented : NormalizationMethod::Textbook;
            buildNormalization(asked.view, asked.kind, asked.method, asked.n);
            asked.exact = buildExactNormalization(asked.written, asked.kind, asked.method);
            const std::vector<StepCheck> checks = checked(asked, handWritten(TOTAL + " =", handRounded(fromT1, 3), 3, totals[0]));
            ASSERT_EQ(checks.back().verdict, Verdict::Wrong) << verdicts(checks);
            EXPECT_EQ(checks.back().slip.name, textbook ? "total of the textbook method" : "total of the documented method")
                << verdicts(checks);
        }
    }
}

TEST(HandWork, TheHouseRoundedToFourDecimalsAndMultipliedIsRight)
{
    // The built-in view's steps worked out here, each rounded to 4 decimals as a student
    // writes them, multiplied without rounding and the total written to 4 decimals.
    const HouseSteps k;
    auto round4 = [](std::vector<double> m) {
        for (double& v : m) v = std::round(v * 1e4) / 1e4;
        return m;
    };
    const std::vector<std::vector<double>> steps = {round4(k.t1), round4(k.r), round4(k.t2), round4(k.sh), round4(k.sc)};
    std::vector<std::vector<double>> withM = steps;
    withM.push_back(k.m);
    const char* titles[] = {"Paso 1 T =", "Paso 2 R =", "Paso 3 T =", "Paso 4 Sh =", "Paso 5 S ="};
    std::string text;
    auto fourDecimals = [](const std::string& title, const std::vector<double>& m) {
        return matrixAnswer(title, m, 4);
    };
    for (size_t i = 0; i < steps.size(); ++i) text += fourDecimals(titles[i], steps[i]);
    const std::vector<double> total = round4(applied(withM));
    // The student of the issue: 0.0931 where the exact total has 0.093239.
    EXPECT_DOUBLE_EQ(total[3], 0.0931);
    CommandResult r = viewSteps({"--check", writeTempFile("house4.txt", text + fourDecimals("Transformacion Total", total))});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(r.out, ALL_CORRECT);
    // A sign slipped in the total is still caught.
    std::vector<double> slipped = total;
    slipped[3] = -slipped[3];
    r = viewSteps({"--check", writeTempFile("house4.txt", text + fourDecimals("Transformacion Total", slipped))});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.out.find("Transformacion Total : wrong at row 1, column 4: -0.0931 given, 0.093239 expected\n"),
              std::string::npos) << r.out;
}

// The built-in view's steps each rounded to d decimals (M as it is), in the order applied.
std::vector<std::vector<double>> houseRounded(int d)
{
    const HouseSteps k;
    const double scale = std::pow(10.0, d);
    std::vector<std::vector<double>> steps = {k.t1, k.r, k.t2, k.sh, k.sc};
    for (std::vector<double>& m : steps) {
        for (double& v : m) v = std::round(v * scale) / scale;
    }
    steps.push_back(k.m);
    return steps;
}

// Steps in the order applied multiplied from T1, every partial product rounded to d decimals.
std::vector<double> fromT1(const std::vector<std::vector<double>>& steps, int d)
{
    const double scale = std::pow(10.0, d);
    std::vector<double> total = steps.front();
    for (size_t i = 1; i < steps.size(); ++i) {
        total = product(steps[i], total);
        for (double& v : total) v = std::round(v * scale) / scale;
    }
    return total;
}

// The answers: the five steps written with d decimals (those in skip left out), then the total.
std::string houseAnswers(const std::vector<std::vector<double>>& steps, int d, const std::vector<double>& total,
                         int skip = -1)
{
    const char* titles[] = {"Paso 1 T =", "Paso 2 R =", "Paso 3 T =", "Paso 4 Sh =", "Paso 5 S ="};
    std::string text;
    for (int i = 0; i < 5; ++i) {
        if (i != skip) text += matrixAnswer(titles[i], steps[static_cast<size_t>(i)], d);
    }
    return text + matrixAnswer("Transformacion Total =", total, d);
}

std::vector<double> with(std::vector<double> m, int at, double value)
{
    m[static_cast<size_t>(at)] = value;
    return m;
}

TEST(Check, TheTotalIsRightWithinTheHandWorkOnTheStudentsStepsAndTheOptionsMeanWhatTheySay)
{
    // The built-in view: every step right to 3 decimals, multiplied from T1 with each partial
    // product rounded gives element (1, 4) = 0.093 for the exact 0.093239. Real hand work on
    // those steps (T1 first, the last step first, mixed orders, rounded, cut, not rounded)
    // gives 0.092 to 0.115 there.
    const std::vector<std::vector<double>> three = houseRounded(3), six = houseRounded(6);
    const std::vector<double> hand3 = fromT1(three, 3), hand6 = fromT1(six, 6);
    ASSERT_DOUBLE_EQ(hand3[3], 0.093);
    std::vector<std::vector<double>> withoutM = three, reversed(three.rbegin(), three.rend());
    withoutM.pop_back();
    std::vector<std::vector<double>> zeros(5, std::vector<double>(16, 0.0)), identities(5), transposes(5);
    for (size_t i = 0; i < 5; ++i) {
        identities[i] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int c = 0; c < 16; ++c) transposes[i].push_back(three[i][static_cast<size_t>(4 * (c % 4) + c / 4)]);
    }
    auto applied = [&](std::vector<std::vector<double>> steps) {
        steps.push_back(HouseSteps().m);
        return fromT1(steps, 3);
    };
    std::vector<std::vector<double>> t1Flipped = three;
    for (int i : {3, 7, 11}) t1Flipped[0][static_cast<size_t>(i)] = -t1Flipped[0][static_cast<size_t>(i)];
    const std::string RIGHT_STEPS = "Paso 1 T  = : correct\nPaso 2 R  = : correct\nPaso 3 T  = : correct\n"
                                    "Paso 4 Sh = : correct\nPaso 5 S  = : correct\n";
    const std::string WRONG_14 = "Transformacion Total : wrong at row 1, column 4: ";
    struct Case {
        std::string name, answers;
        std::vector<std::string> flags;
        std::string total;  // the total's line, without its newline
    } cases[] = {
        {"within the hand work", houseAnswers(three, 3, hand3), {}, "Transformacion Total : correct"},
        {"one unit beyond its low end", houseAnswers(three, 3, with(hand3, 3, 0.091)), {}, "Transformacion Total : correct"},
        {"one unit beyond its high end", houseAnswers(three, 3, with(hand3, 3, 0.116)), {}, "Transformacion Total : correct"},
        {"two units beyond", houseAnswers(three, 3, with(hand3, 3, 0.117)), {}, WRONG_14 + "0.117 given, 0.093239 expected"},
        {"far beyond, once taken", houseAnswers(three, 3, with(hand3, 3, 0.190)), {}, WRONG_14 + "0.190 given, 0.093239 expected"},
        {"below", houseAnswers(three, 3, with(hand3, 3, 0.090)), {}, WRONG_14 + "0.090 given, 0.093239 expected"},
        // The key copied, (1, 4) 51 units of the sixth decimal off: no hand work gives it.
        {"the key with one element off", houseAnswers(six, 6, with(hand6, 3, 0.093290)), {},
         WRONG_14 + "0.093290 given, 0.093239 expected"},
        {"the same, --decimals 6", houseAnswers(six, 6, with(hand6, 3, 0.093290)), {"--decimals", "6"},
         WRONG_14 + "0.093290 given, 0.093239 expected"},
        {"the same, --tolerance 0.000001", houseAnswers(six, 6, with(hand6, 3, 0.093290)), {"--tolerance", "0.000001"},
         WRONG_14 + "0.093290 given, 0.093239 expected"},
        // --tolerance judges the total by T alone: six-decimal steps multiplied give a total
        // 2e-5 off the exact value, more than T.
        {"steps to 6 decimals, T = 0.000001", houseAnswers(six, 6, with(hand6, 3, 0.093259)), {"--tolerance", "0.000001"},
         WRONG_14 + "0.093259 given, 0.093239 expected"},
        {"the same within T = 0.00003", houseAnswers(six, 6, with(hand6, 3, 0.093259)), {"--tolerance", "0.00003"},
         "Transformacion Total : correct"},
        // S left out: the total is judged from the key's steps rounded to 3 decimals.
        {"a step left out", houseAnswers(three, 3, hand3, 4), {}, "Transformacion Total : correct"},
        // --strict-total: the exact value only.
        {"--strict-total", houseAnswers(three, 3, hand3), {"--strict-total"},
         "Transformacion Total : wrong at row 3, column 4: -1.321 given, -1.335008 expected"},
        // Nonsense earns nothing.
        {"all-zero steps", houseAnswers(zeros, 3, applied(zeros)), {},
         "Transformacion Total : wrong at row 1, column 1: 0.000 given, 0.022207 expected"},
        {"all-identity steps", houseAnswers(identities, 3, applied(identities)), {},
         "Transformacion Total : wrong at row 1, column 1: 1.000 given, 0.022207 expected"},
        {"every step transposed", houseAnswers(transposes, 3, applied(transposes)), {},
         "Transformacion Total : wrong at row 1, column 1: 0.017 given, 0.022207 expected"},
        // One slip carried forward.
        {"T1's translation flipped", houseAnswers(t1Flipped, 3, applied(t1Flipped)), {},
         "Transformacion Total : follows from your steps: it is their product, but they are not all right"},
        // Slips of a hand-worked total named as in an exact one.
        {"M left out", houseAnswers(three, 3, fromT1(withoutM, 3)), {},
         "Transformacion Total : wrong at row 4, column 1: 0.000 given, -0.012150 expected; it is the total "
         "without M: M is applied after S though not reported, and the total includes it"},
        // The documented method's total worked by hand where the textbook's was asked for.
        {"the other method's total", houseAnswers(three, 3, hand3), {"--method", "textbook"},
         "Transformacion Total : wrong at row 3, column 1: 0.012 given, 0.024383 expected; it is the documented "
         "method's matrix; the textbook one was asked for"},
        {"the wrong order", houseAnswers(three, 3, fromT1(reversed, 3)), {},
         "Transformacion Total : wrong at row 1, column 1: 0.017 given, 0.022207 expected; it is the product in "
         "the wrong order (T1 first on the left)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--check", writeTempFile("hand.txt", c.answers)};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        CommandResult r = viewSteps(args);
        EXPECT_EQ(r.err, "") << c.name;
        const size_t at = r.out.find("Transformacion Total");
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << r.out;
        EXPECT_EQ(r.out.substr(at), c.total + "\n") << c.name << "\n" << r.out;
        if (c.name.find("step") == std::string::npos && c.name.find("T1") == std::string::npos &&
            c.name.find("method") == std::string::npos) {
            EXPECT_EQ(r.out.substr(0, at), RIGHT_STEPS) << c.name;
        }
        EXPECT_EQ(r.exitStatus, c.total == "Transformacion Total : correct" && c.name != "a step left out" ? 0 : 1) << c.name;
    }
}

TEST(Check, TwoNamedSlipsCarryTheTotalOnlyWhenMostStepsAreRight)
{
    // T1's translation flipped and R transposed, both named, multiplied into the total: with
    // the other three steps right it follows; with S left out, two right against two wrong,
    // it does not.
    std::vector<std::vector<double>> two = houseRounded(3);
    for (int i : {3, 7, 11}) two[0][static_cast<size_t>(i)] = -two[0][static_cast<size_t>(i)];
    const std::vector<double> r = two[1];
    for (int c = 0; c < 16; ++c) two[1][static_cast<size_t>(c)] = r[static_cast<size_t>(4 * (c % 4) + c / 4)];
    const std::vector<double> total = fromT1(two, 3);
    CommandResult all = viewSteps({"--check", writeTempFile("two.txt", houseAnswers(two, 3, total))});
    EXPECT_NE(all.out.find("Transformacion Total : follows from your steps"), std::string::npos) << all.out;
    CommandResult most = viewSteps({"--check", writeTempFile("two.txt", houseAnswers(two, 3, total, 4))});
    EXPECT_NE(most.out.find("Transformacion Total : wrong at"), std::string::npos) << most.out;
}

TEST(Check, AStepWithANanCarriesNoTotal)
{
    // R right but for a "nan" the student wrote, the other steps right, the total 1 off
    // everywhere: the product of the student's steps is not a number where R's nan reaches,
    // so nothing follows from them and the total is wrong.
    const std::vector<std::vector<double>> three = houseRounded(3);
    std::vector<double> total = fromT1(three, 3);
    for (double& v : total) v += 1;
    std::string answers = houseAnswers(three, 3, total);
    const size_t r = answers.find("Paso 2 R =\n") + std::string("Paso 2 R =\n").size();
    answers.replace(r, answers.find(' ', r) - r, "nan");
    const CommandResult check = viewSteps({"--check", writeTempFile("nan.txt", answers)});
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_NE(check.out.find("Paso 2 R  = : wrong at row 1, column 1: nan given"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("Transformacion Total : wrong at row 1, column 1"), std::string::npos) << check.out;
}

TEST(Check, AValueShorterThanTheRuleAsksSaysHowManyDecimalsToWrite)
{
    // R of the built-in view: 0.70710678 at row 1, column 1.
    auto r = [](const std::string& x) {
        return "Paso 2 R =\n" + x + " 0 -0,707107 0\n0 1 0 0\n0,707107 0 0,707107 0\n0 0 0 1\n";
    };
    struct Case {
        std::vector<std::string> environment, flags;
        std::string value, line;
    } cases[] = {
        {{}, {}, "0,71", "Paso 2 R  = : wrong at row 1, column 1: 0,71 given, 0,707107 expected; write at least 3 decimals"},
        {{}, {}, "0,7", "Paso 2 R  = : wrong at row 1, column 1: 0,7 given, 0,707107 expected; write at least 3 decimals"},
        {{}, {"--decimals", "4"}, "0,707",
         "Paso 2 R  = : wrong at row 1, column 1: 0,707 given, 0,707107 expected; write at least 4 decimals"},
        {{}, {"--decimals", "2"}, "0,7",
         "Paso 2 R  = : wrong at row 1, column 1: 0,7 given, 0,707107 expected; write at least 2 decimals"},
        {{}, {}, "1", "Paso 2 R  = : wrong at row 1, column 1: 1 given, 0,707107 expected; write at least 3 decimals"},
        // Not the exact value rounded to the decimals written: simply wrong.
        {{}, {}, "0,72", "Paso 2 R  = : wrong at row 1, column 1: 0,72 given, 0,707107 expected"},
        {{}, {}, "-0,71", "Paso 2 R  = : wrong at row 1, column 1: -0,71 given, 0,707107 expected"},
        {{}, {}, "0", "Paso 2 R  = : wrong at row 1, column 1: 0 given, 0,707107 expected"},
        // Under a tolerance the decimals do not count: no advice on them, --tolerance 0 too.
        {{}, {"--tolerance", "0"}, "0,71", "Paso 2 R  = : wrong at row 1, column 1: 0,71 given, 0,707107 expected"},
        {{"LANGUAGE=es"}, {}, "0,71",
         "Paso 2 R  = : mal en la fila 1, columna 1: pusiste 0,71 y se esperaba 0,707107; escribe al menos 3 decimales"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--check", writeTempFile("short.txt", r(c.value))};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        CommandResult result = viewStepsWith(c.environment, args);
        EXPECT_NE(result.out.find("\n" + c.line + "\n"), std::string::npos) << c.value << "\n" << result.out;
    }
    // A value written with fewer decimals is right as the exact value itself: S's 0.5 of a
    // window 4 wide, T1's whole numbers.
    const std::string view = writeTempFile("half.view", "vrp 0 0 0\nvpn 0 0 1\nvup 0 1 0\nprp 0 0 10\n"
                                                        "window -2 2 -1 1\nfront 5\nback -10\nkind 1\n");
    CommandResult result = viewSteps({view, "--check", writeTempFile("half.txt", "Paso 4 S =\n0.5 0 0 0\n0 1 0 0\n0 0 0.066667 0\n0 0 0 1\n"),
                                      "--decimals", "6"});
    EXPECT_NE(result.out.find("\nPaso 4 S  = : correct\n"), std::string::npos) << result.out;
}

TEST(Check, ATotalThatMatchesTwoSlipsIsNamedByTheFirstTried)
{
    // A parallel view at the origin: the total moves nothing, so its row 4 and its column 4
    // are both (0, 0, 0, 1), and a total with -1 there has row 4's sign flipped and column
    // 4's too. Rows are tried first.
    const std::string view = writeTempFile("origin.view", "vrp 0 0 0\nvpn 0 0 1\nvup 0 1 0\nprp 0 0 10\n"
                                                          "window -2 2 -1 1\nfront 0\nback -10\nkind 1\n");
    CommandResult r = viewSteps({view, "--check", writeTempFile("origin.txt", "Transformacion Total\n0.5 0 0 0\n0 1 0 0\n"
                                                                              "0 0 0.1 0\n0 0 0 -1\n")});
    EXPECT_NE(r.out.find("Transformacion Total : wrong at row 4, column 4: -1 given, 1.000000 expected; it is the "
                         "expected matrix with row 4's sign flipped\n"),
              std::string::npos)
        << r.out;
}

TEST(HandWork, ExactSixDecimalsOfExercise27AreRight)
{
    // Kind 2, exercise 27: the exact total's element (1, 4) is 0.2451720471; the report
    // prints the float's 0.245171. Both are right, as is one off from the exact 0.245172;
    // two off is not.
    const std::string view = writeTempFile("e27.view", viewSteps({"--exercise", "27", "--kind", "2"}).out);
    const std::string report = viewSteps({view}).out;
    const size_t total = report.find("Transformacion Total");
    ASSERT_NE(report.find(" 0.245171 \n", total), std::string::npos) << report;
    struct Case {
        std::string value;
        bool right, strictRight;
    } cases[] = {{"0.245171", true, true}, {"0.245172", true, true}, {"0.245173", true, true},
                 {"0.24517", true, true},
                 // Two off the exact value, and right only as hand work: the key's steps
                 // rounded to six decimals and multiplied give them.
                 {"0.245170", true, false}, {"0.245174", true, false},
                 // 28 units off: no hand work on six-decimal steps gets there.
                 {"0.245200", false, false}, {"0.245140", false, false}};
    // The total alone: with --strict-total it is judged against the exact total only.
    const std::string alone = report.substr(total);
    for (const Case& c : cases) {
        std::string answers = alone;
        answers.replace(alone.find(" 0.245171 \n") + 1, 8, c.value);
        const std::string file = writeTempFile("e27.txt", answers);
        for (bool strict : {false, true}) {
            std::vector<std::string> args = {view, "--check", file};
            if (strict) args.push_back("--strict-total");
            CommandResult r = viewSteps(args);
            EXPECT_EQ(r.exitStatus, 1) << c.value << "\n" << r.out;  // the steps are not answered
            EXPECT_EQ(r.out.find("Transformacion Total : correct\n") != std::string::npos,
                      strict ? c.strictRight : c.right)
                << c.value << (strict ? " strict\n" : "\n") << r.out;
        }
    }
}

// units (of 10^-12) rounded half away from zero to 6 decimals, in units of 10^-6.
DecimalUnits sixDecimals(DecimalUnits units)
{
    const DecimalUnits step = 1000000, magnitude = units < 0 ? -units : units;
    const DecimalUnits kept = (magnitude + step / 2) / step;
    return units < 0 ? -kept : kept;
}

// A value in units of 10^-6 as a student writes it with six decimals: "-4620000.123456".
std::string writtenSix(DecimalUnits units)
{
    const bool negative = units < 0;
    DecimalUnits magnitude = negative ? -units : units;
    std::string digits;
    for (; magnitude > 0 || digits.size() < 7; magnitude /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    digits.insert(digits.size() - 6, ".");
    return (negative ? "-" : "") + digits;
}

TEST(HandWork, ATotalAtTheEdgeOfTheSpreadIsJudgedAsTheWholeSpreadHasIt)
{
    // Views whose translations reach millions, on both sides of where a hand's work no
    // longer fits 64 bits at twelve decimals (4.61e6): every element of the total written
    // one unit beyond the ends of the spread handSpread gives (joined with the exact value)
    // is right, two units beyond wrong, as --check grades it.
    int nonTrivial = 0, judged = 0;
    for (const double shift : {1e6, 4.6e6, 4.62e6, 1e8}) {
        for (const auto& [kind, method] : {std::pair{PROJ_PARALLEL, NormalizationMethod::Documented},
                                           {PROJ_PERSPECTIVE, NormalizationMethod::Documented},
                                           {PROJ_PERSPECTIVE, NormalizationMethod::Textbook},
                                           {PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented},
                                           {PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Textbook}}) {
            char file[512];
            std::snprintf(file, sizeof file,
                          "vrp %.0f -5 4\nvpn -2 1 -1\nvup 1 0 1\nprp 9 6 8.8\nwindow -18 22 -14 24\n"
                          "front 0\nback -24\nkind %d\nmethod %s\n",
                          shift - 6, static_cast<int>(kind), method == NormalizationMethod::Textbook ? "textbook" : "documented");
            SCOPED_TRACE(file);
            const ViewReading reading = parseViewText(file, "large");
            ASSERT_EQ(reading.errors, std::vector<std::string>{});
            Exercise e{};
            e.view = reading.settings.view;
            e.written = writtenView(reading.settings);
            e.kind = kind;
            e.method = method;
            buildNormalization(e.view, kind, method, e.n);
            e.exact = buildExactNormalization(e.written, kind, method);
            const std::vector<std::string> titles = reportTitles(e.n);
            std::string steps;
            char value[64];
            for (int k = 0; k < e.exact.stepCount; ++k) {
                steps += titles[static_cast<size_t>(k)] + "\n";
                for (int i = 0; i < 16; ++i) {
                    std::snprintf(value, sizeof value, "%.6f%s", e.exact.steps[k].matrix.e[i], i % 4 == 3 ? "\n" : " ");
                    steps += value;
                }
            }
            // The slow path: the whole spread of the steps as written, M as it is.
            const AnswerReading read = parseAnswers(steps, "steps", titles);
            ASSERT_EQ(read.answers.size(), static_cast<size_t>(e.exact.stepCount));
            std::vector<ExactMatrix> hand;
            for (const AnsweredMatrix& a : read.answers) {
                ExactMatrix m;
                std::copy(std::begin(a.values), std::end(a.values), m.e);
                hand.push_back(m);
            }
            if (e.exact.divisionUnreported) hand.push_back(exactDivisionMatrix());
            const HandSpread spread = handSpread(hand, 6);
            for (int i = 0; i < 16; ++i) {
                ASSERT_TRUE(spread.finite[i]);
                nonTrivial += spread.lowUnits[i] != spread.highUnits[i];
                const DecimalUnits x = decimalOf(e.exact.total.e[i]);
                const DecimalUnits low = sixDecimals(std::min(x, spread.lowUnits[i]));
                const DecimalUnits high = sixDecimals(std::max(x, spread.highUnits[i]));
                // Fifteen significant digits, what a double holds, leave six decimals below 10^9.
                if (high >= 100000000000000 || low <= -100000000000000) continue;
                for (const auto& [given, right] : {std::pair{low - 1, true}, {low - 2, false}, {high + 1, true}, {high + 2, false}}) {
                    std::string total = titles.back() + "\n";
                    for (int j = 0; j < 16; ++j) {
                        std::snprintf(value, sizeof value, "%.6f", e.exact.total.e[j]);
                        total += (j == i ? writtenSix(given) : std::string(value)) + (j % 4 == 3 ? "\n" : " ");
                    }
                    const std::vector<StepCheck> checks = checked(e, steps + total);
                    for (size_t k = 0; k + 1 < checks.size(); ++k) ASSERT_EQ(checks[k].verdict, Verdict::Correct) << verdicts(checks);
                    EXPECT_EQ(checks.back().verdict == Verdict::Correct, right)
                        << "element " << i << ": " << writtenSix(given) << "\n" << verdicts(checks);
                    ++judged;
                }
            }
        }
    }
    EXPECT_GT(judged, 4 * 5 * 12 * 4);
    // Hand work spreads most totals' elements: the ends are not the exact value alone.
    EXPECT_GT(nonTrivial, 4 * 5 * 8);
}

// Doubles below 1000 as decimals: x · 10^12 rounded half away from zero, as the C library
// rounds it, on both sides of 1000 and at exact ties.
TEST(Decimals, AViewNumberToTwelveDecimalsRoundsAsTheCLibraryDoes)
{
    std::mt19937_64 random(35);
    std::vector<double> values = {0.0000000000005, -0.0000000000005, 0.0000000000015, 2.5e-12, -7.5e-12,
                                  999.9999999999995, -999.9999999999995, 0.5, -0.5, 123.4565};
    for (int i = 0; i < 20000; ++i) {
        // Half-integers of 10^-12 units and values near them, up to 1000.
        const double units = static_cast<double>(random() % 1000000000000000ULL) + (i % 2 ? 0.5 : 0.0);
        values.push_back((i % 3 ? 1 : -1) * units / 1e12);
        values.push_back(std::nextafter(values.back(), 0.0));
    }
    int below = 0;
    for (const double x : values) {
        if (!(std::fabs(x) < 1e3)) continue;
        ++below;
        ASSERT_EQ(static_cast<long long>(decimalOf(x)), std::llround(x * 1e12)) << x;
    }
    EXPECT_GT(below, 20000);
}

// Rounding decimals to fewer places near where they leave 64 bits: the same as exact
// integer rounding on both sides of 2^62.
TEST(Decimals, RoundingNear64BitsIsTheSameOnBothSides)
{
    const DecimalUnits edge = static_cast<DecimalUnits>(1) << 62;
    for (const DecimalUnits around : {edge, -edge}) {
        for (DecimalUnits offset = -3000000; offset <= 3000000; offset += 250001) {
            const DecimalUnits units = around + offset;
            for (int decimals : {0, 3, 6, 11}) {
                const DecimalUnits step = static_cast<DecimalUnits>(std::llround(std::pow(10.0, 12 - decimals)));
                const DecimalUnits magnitude = units < 0 ? -units : units;
                const DecimalUnits rest = magnitude % step, down = magnitude - rest;
                const DecimalUnits away = 2 * rest >= step ? down + step : down;
                const DecimalUnits even = 2 * rest > step || (2 * rest == step && (down / step) % 2 != 0) ? down + step : down;
                auto sign = [&](DecimalUnits v) { return units < 0 ? -v : v; };
                EXPECT_TRUE(roundedTo(units, decimals) == sign(away));
                EXPECT_TRUE(roundedTo(units, decimals, Rounding::HalfEven) == sign(even));
                EXPECT_TRUE(roundedTo(units, decimals, Rounding::Cut) == sign(down));
            }
        }
    }
}

// ---- LaTeX and JSON ----------------------------------------------------------------

// The values of every report in text, in order.
std::vector<std::string> reportTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '*' || line.rfind("Paso", 0) == 0 || line.rfind("Transformacion", 0) == 0) continue;
        std::istringstream words(line);
        for (std::string w; words >> w;) tokens.push_back(w);
    }
    return tokens;
}

TEST(Formats, JsonReadsBackToTheFloatsOfTheText)
{
    using FloatJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                           std::int64_t, std::uint64_t, float>;
    struct Case {
        std::vector<std::string> args;
    } cases[] = {{{}}, {{"--method", "textbook"}}, {{EXAMPLES + "/oblique.view"}},
                 {{"--kind", "2", "--vup=1,0,1", "--back=28.2"}}};
    for (const Case& c : cases) {
        CommandResult text = viewSteps(c.args);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--format", "json"});
        CommandResult json = viewSteps(args);
        ASSERT_EQ(json.exitStatus, 0);
        const FloatJson j = FloatJson::parse(json.out);
        std::vector<std::string> tokens = reportTokens(text.out), fromJson;
        std::vector<FloatJson> matrices;
        // The text prints the reported steps; M of the documented kind 3 is not among them.
        for (const FloatJson& step : j["steps"]) {
            if (step.value("reported", true)) matrices.push_back(step["rows"]);
        }
        matrices.push_back(j["total"]["rows"]);
        for (const FloatJson& rows : matrices) {
            for (const FloatJson& row : rows) {
                for (const FloatJson& v : row) {
                    if (v.is_string()) {
                        const std::string s = v.get<std::string>();
                        ASSERT_TRUE(s == "nan" || s == "inf" || s == "-inf") << s;
                        fromJson.push_back(s);
                        continue;
                    }
                    // The float read back prints as the text's digits.
                    char digits[REPORT_VALUE_MAX];
                    const float f = v.get<float>();
                    fromJson.emplace_back(digits, static_cast<size_t>(formatReportValue(f, digits)));
                }
            }
        }
        ASSERT_EQ(fromJson.size(), tokens.size());
        for (size_t i = 0; i < tokens.size(); ++i) {
            const std::string& t = tokens[i];
            // The text prints NaN with its sign ("-nan"); JSON has no signed NaN.
            if (fromJson[i] == "nan") {
                EXPECT_TRUE(t == "nan" || t == "-nan") << t;
            } else {
                EXPECT_EQ(fromJson[i], t) << "value " << i;
            }
        }
    }
    // The view as used, exactly: 28.2 reads back as the float 28.2f.
    const FloatJson j = FloatJson::parse(viewSteps({"--format=json", "--method=textbook"}).out);
    EXPECT_EQ(j["view"]["prp"][2].get<float>(), 28.2f);
    EXPECT_EQ(j["kind"], 3);
    EXPECT_EQ(j["method"], "textbook");
    EXPECT_EQ(j["steps"][5]["title"], "Paso 6 M  = ");
    EXPECT_EQ(j["steps"][5]["symbol"], "M");
    EXPECT_EQ(j["total"]["symbol"], "M·S·SH·T2·R·T1");
}

TEST(Formats, LatexHasOneMatrixPerStepAndCompiles)
{
    for (const std::string method : {"documented", "textbook"}) {
        CommandResult r = viewSteps({"--format", "latex", "--method", method});
        ASSERT_EQ(r.exitStatus, 0);
        size_t matrices = 0;
        for (size_t at = 0; (at = r.out.find("\\begin{bmatrix}", at)) != std::string::npos; ++at) ++matrices;
        // Six reported steps for the textbook; five and the unreported M for the documented.
        EXPECT_EQ(matrices, 7u) << r.out;
        EXPECT_NE(r.out.find("\\[ \\mathit{SH} = \\begin{bmatrix} 1.000000 & 0.000000 & "), std::string::npos);
        // Both kind-3 totals carry M: reported as a step or not.
        const std::string total = "\\[ M \\, S \\, \\mathit{SH} \\, T_2 \\, R \\, T_1 = ";
        EXPECT_NE(r.out.find(total), std::string::npos) << r.out;
    }
    // Pasted into a plain article that loads amsmath, it compiles.
    if (std::system("command -v pdflatex >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pdflatex is not installed";
    }
    const std::string fragments = viewSteps({"--format", "latex", "--kind", "1", "--vpn=0,0,0"}).out +
                                  viewSteps({"--format", "latex"}).out;
    const std::string dir = testing::TempDir() + "latex";
    ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()), 0);
    writeTempFile("latex/handout.tex", "\\documentclass{article}\n\\usepackage{amsmath}\n"
                                   "\\begin{document}\n" + fragments + "\\end{document}\n");
    CommandResult tex = runCommand({"/bin/sh", "-c", "cd " + dir + " && pdflatex -interaction=nonstopmode -halt-on-error handout.tex"});
    EXPECT_EQ(tex.exitStatus, 0) << tex.out;
    EXPECT_FALSE(fileText(dir + "/handout.pdf").empty());
}

// The numbers of every bmatrix in a LaTeX fragment, one matrix of sixteen each, in order.
std::vector<std::vector<double>> latexMatrices(const std::string& latex)
{
    std::vector<std::vector<double>> out;
    const std::string open = "\\begin{bmatrix}", close = "\\end{bmatrix}";
    for (size_t at = 0; (at = latex.find(open, at)) != std::string::npos;) {
        const size_t end = latex.find(close, at);
        std::string body = latex.substr(at + open.size(), end - at - open.size());
        for (char& c : body) {
            if (c == '&' || c == '\\') c = ' ';
        }
        std::istringstream numbers(body);
        std::vector<double> m;
        for (double v; numbers >> v;) m.push_back(v);
        out.push_back(m);
        at = end;
    }
    return out;
}

TEST(Formats, TheListedMatricesMultiplyToTheTotal)
{
    using Json = nlohmann::json;
    const std::vector<std::string> cases[] = {
        {}, {"--method", "textbook"}, {"--kind", "2"}, {"--kind", "1"}, {EXAMPLES + "/above.view"},
        {EXAMPLES + "/oblique.view", "--kind", "3"}};
    for (const std::vector<std::string>& c : cases) {
        std::vector<std::string> args = c;
        args.insert(args.end(), {"--format", "json"});
        const Json j = Json::parse(viewSteps(args).out);
        std::vector<std::vector<double>> steps;
        int unreported = 0;
        for (const Json& step : j["steps"]) {
            std::vector<double> m;
            for (const Json& row : step["rows"]) {
                for (const Json& v : row) m.push_back(v.get<double>());
            }
            steps.push_back(m);
            if (!step.value("reported", true)) {
                ++unreported;
                EXPECT_TRUE(step["title"].is_null());
                EXPECT_EQ(step["symbol"], "M");
            }
        }
        // Only the documented kind 3 has a step that is applied but not reported.
        const bool documentedKind3 = j["kind"] == 3 && j["method"] == "documented";
        EXPECT_EQ(unreported, documentedKind3 ? 1 : 0) << j.dump();
        const std::vector<double> total = applied(steps);
        size_t i = 0;
        for (const Json& row : j["total"]["rows"]) {
            for (const Json& v : row) {
                const double expected = v.get<double>();
                EXPECT_NEAR(total[i], expected, 1e-5 * std::max(1.0, std::fabs(expected)))
                    << "element " << i << " of " << j.dump();
                ++i;
            }
        }

        // The LaTeX lists the same matrices with six decimals: they multiply to its total
        // within that rounding, and M is marked where it is not reported.
        args = c;
        args.insert(args.end(), {"--format", "latex"});
        const std::string latex = viewSteps(args).out;
        std::vector<std::vector<double>> matrices = latexMatrices(latex);
        ASSERT_EQ(matrices.size(), steps.size() + 1) << latex;
        const std::vector<double> latexTotal = matrices.back();
        matrices.pop_back();
        const std::vector<double> product = applied(matrices);
        for (size_t k = 0; k < 16; ++k) {
            EXPECT_NEAR(product[k], latexTotal[k], 1e-4) << "element " << k << "\n" << latex;
        }
        EXPECT_EQ(latex.find("\\[ M = \\begin{bmatrix} 1.000000 & 0.000000 & 0.000000 & 0.000000 \\\\ "
                             "0.000000 & 1.000000 & 0.000000 & 0.000000 \\\\ 0.000000 & 0.000000 & "
                             "1.000000 & 0.000000 \\\\ 0.000000 & 0.000000 & -1.000000 & 0.000000 "
                             "\\end{bmatrix} \\quad \\text{(applied, not reported)} \\]\n") !=
                      std::string::npos,
                  documentedKind3)
            << latex;
    }
}

}  // namespace
