// Checking a student's worked matrices against the computed steps, as a teacher grades.
#pragma once

#include "answers.h"
#include "viewing.h"

#include <string>
#include <vector>

// The fewest decimals an answer is held to by default, and the most it is ever held to: the
// reports' own six.
constexpr int DEFAULT_FLOOR_DECIMALS = 3;
constexpr int MAX_GRADED_DECIMALS = 6;

// How a written value is judged against the computed float e.
//
// The teacher's rule, the default: a value is right when it agrees with e to the decimals the
// student wrote, within one unit of the last written decimal (a student who rounds along the
// way may be one off there), plus e's own float rounding |e|·2^-23. The written decimals count
// as at least floorDecimals (--decimals) and at most MAX_GRADED_DECIMALS. So for e = 0.707107
// (the float 0.70710677): 0.707, 0.7071, 0.70711, 0.707107 and 0.707106 are right; 0.7, 0.71,
// 0.7061 and 0.70700 are wrong. For e = -36.599998 (the float nearest -36.6): -36.6,
// -36.600000 and -36.599998 are right. Whole values (1, 0, -18) are right written whole.
//
// With tolerance >= 0 (--tolerance) an absolute bound replaces the rule: right when
// |given - e| <= tolerance. Either way a NaN is right only against a NaN, an infinity only
// against itself.
struct Acceptance {
    int floorDecimals = DEFAULT_FLOOR_DECIMALS;
    double tolerance = -1;
};

// Whether given, written with decimals decimals, is right for the computed expected.
bool acceptedValue(double given, int decimals, float expected, const Acceptance& rule);

// A common slip that a whole given matrix matches.
struct Slip {
    std::string name;      // short, the same for every student, for counting: "R transposed"
    std::string sentence;  // for the student: "it is the transpose of the expected matrix"
};

enum class Verdict { Correct, Wrong, NotAnswered };

// One step of a check. When wrong: the first wrong element, row-major, its given and
// expected values, and the slip the whole matrix matches (an empty name when none).
struct StepCheck {
    std::string title;  // as printed, e.g. "Paso 2 R  = "
    Verdict verdict = Verdict::NotAnswered;
    int wrongElement = -1;
    double given = 0;
    double expected = 0;
    Slip slip;
};

// Compares each given step with the computed one, element by element, under rule; one
// entry per step of normalization in its order, the total last. A wrong step is matched
// against the common slips: the transpose; the other method's formula; a translation whose
// signs are flipped in its last column only; R with u and v negated (u = vpn x vup); a row or
// column with the wrong sign; for the total, the product in the wrong order, the total
// without M (the documented kind 3) or without any one step, and the total of an R with u
// and v negated. view, kind and method are those that built normalization.
std::vector<StepCheck> checkSteps(const std::vector<AnsweredMatrix>& answers,
                                  const ViewNormalization& normalization, const ViewSpec& view,
                                  ProjectionKind kind, NormalizationMethod method,
                                  const Acceptance& rule);

// The step's line as --check prints it, without the newline: "Paso 1 T  = : correct", or
// "Paso 2 R  = : wrong at row 0, column 2: 0.707107 given, -0.707107 expected; it is ...".
std::string checkLine(const StepCheck& step);

// The outcome of a check: the lines of checkSteps, and whether every step was given and
// correct.
struct CheckResult {
    std::vector<std::string> lines;
    bool allCorrect;
};
CheckResult checkAnswers(const std::vector<AnsweredMatrix>& answers,
                         const ViewNormalization& normalization, const ViewSpec& view,
                         ProjectionKind kind, NormalizationMethod method, const Acceptance& rule);

// The rule that --decimals and --tolerance ask for (each empty when not given): the teacher's
// rule with its floor, or the absolute bound. Adds "--decimals: ..." / "--tolerance: ..." to
// errors for a value that is not one, and for both given at once.
Acceptance acceptanceFromFlags(const std::string& decimals, const std::string& tolerance,
                               std::vector<std::string>& errors);
