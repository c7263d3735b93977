// Checking a student's worked matrices against the computed steps, as a teacher grades.
#pragma once

#include "answers.h"
#include "exact_steps.h"
#include "viewing.h"

#include <string>
#include <vector>

// The fewest decimals an answer is held to by default, and the most it is ever held to: the
// reports' own six.
constexpr int DEFAULT_FLOOR_DECIMALS = 3;
constexpr int MAX_GRADED_DECIMALS = 6;

// How a written value is judged against the exact value x (the step worked in double from
// the view as written) and the report's float f.
//
// The teacher's rule, the default: a value written with d decimals, d counted as at least
// floorDecimals (--decimals) and at most MAX_GRADED_DECIMALS, is right when it is within one
// unit of its last decimal of x correctly rounded to d decimals: one off in the last digit
// either way is right, two off is wrong. So for x = 0.70710678: 0.707, 0.706, 0.708, 0.7071,
// 0.70711, 0.707106, 0.707107 and 0.707108 are right; 0.7, 0.71, 0.705, 0.7061 and 0.70700
// are wrong. A value with six decimals or more that rounds to the report's printed f is right
// too, as copied from it: for x = -36.6 (the float -36.599998), -36.6, -36.600000 and
// -36.599998 are right. Whole values (1, 0, -18) are right written whole.
//
// With tolerance >= 0 (--tolerance) an absolute bound replaces the rule: right when
// |given - x| <= tolerance or |given - f| <= tolerance. Either way a NaN is right only
// against a NaN, an infinity only against itself.
//
// strictTotal (--strict-total) is for grading a class: a total that follows from wrong steps
// counts as wrong instead of right.
struct Acceptance {
    int floorDecimals = DEFAULT_FLOOR_DECIMALS;
    double tolerance = -1;
    bool strictTotal = false;
};

// Whether given, written with decimals decimals, is right for the exact value exact whose
// report prints reported.
bool acceptedValue(double given, int decimals, double exact, float reported, const Acceptance& rule);

// The allowance of a total formed from a student's own steps A1 .. An (in the order they are
// applied, M of the documented kind 3 included), each product rounded along the way to w
// decimals, with the unit u = 10^-w and h = u/2. Multiplying T1 first, Q1 = A1 and
// Qk = round(Ak·Qk-1), the total is P + sum over k = 2 .. n-1 of (An···Ak+1)·Ek with |Ek| <= h
// where Ek rounds; multiplying M first, Pn = An and Pk = round(Pk+1·Ak), it is
// P + sum of Ek·(Ak-1···A1). So, element by element,
//   allowance = max( sum_k (|An|···|Ak+1|)·Hk , sum_k Hk·(|Ak-1|···|A1|) ),
// where Hk is h where the exact partial product is not already a w-decimal value and 0 where
// it is (a 0, a 1, an integer). w is the decimals the student worked to: among the given
// matrices (steps and total) that show decimals, the fewest of each one's most, held to the
// floor and to MAX_GRADED_DECIMALS. The total follows from the steps when every element is
// right, under the teacher's rule, for P within the allowance: within one unit of its last
// decimal of P rounded, plus the allowance.
struct CarriedAllowance {
    ExactMatrix product;  // P = An···A1 of the student's steps
    double allowance[16];
    int workingDecimals;
};
CarriedAllowance carriedAllowance(const std::vector<ExactMatrix>& applied, int workingDecimals);

// A common slip that a whole given matrix matches.
struct Slip {
    std::string name;      // short, the same for every student, for counting: "R transposed"
    std::string sentence;  // for the student: "it is the transpose of the expected matrix"
};

// A slip's matrix: what a student who made that slip writes for a step or the total.
struct SlipMatrix {
    ExactMatrix matrix;
    Slip slip;
};

// Every common slip --check names for step (0 .. the step count - 1) of view's kind and
// method, or for the total (step = the step count), in the order it tries them; slips whose
// matrix is the expected one are left out. Two slips may give the same matrix: the first is
// the one --check names.
std::vector<SlipMatrix> slipMatrices(const ViewSpec& view, ProjectionKind kind,
                                     NormalizationMethod method, int step);

// FollowsFromSteps: the total, wrong against the exact one, is the product of the student's
// own steps, some of which are wrong.
enum class Verdict { Correct, Wrong, NotAnswered, FollowsFromSteps };

// An element that is not right: where (row-major), the text the student wrote, and the
// exact value.
struct WrongElement {
    int index;
    std::string given;
    double expected;
};

// One step of a check. When wrong: every wrong element, and the slip the whole matrix
// matches (an empty name when none). writtenTitle and line say where the student's title
// differs from the step's (renumbered).
struct StepCheck {
    std::string title;  // as printed, e.g. "Paso 2 R  = "
    Verdict verdict = Verdict::NotAnswered;
    std::vector<WrongElement> wrong;
    Slip slip;
    std::string writtenTitle;  // empty unless the title was written with another number
    int line = 0;
};

// Compares each given step with the exact one, element by element, under rule; one entry
// per step of normalization in its order, the total last. When every step is given, an
// element of the total is also right when it follows from the student's steps (the product
// within the carried allowance); a total whose elements are all right so, with some step
// wrong, follows from the steps, and a wrong total lists only the elements that neither
// are exact nor follow. A wrong step is
// matched against the common slips: the transpose; the other method's formula; a
// translation whose signs are flipped in its last column only; R with u and v negated
// (u = vpn x vup); a row or column with the wrong sign; for the total, the product in the
// wrong order, the total without M (the documented kind 3) or without any one step, and the
// total of an R with u and v negated. view, kind and method are those that built
// normalization. Answers without a title (no step of the exercise) are left out.
std::vector<StepCheck> checkSteps(const std::vector<AnsweredMatrix>& answers,
                                  const ViewNormalization& normalization, const ViewSpec& view,
                                  ProjectionKind kind, NormalizationMethod method,
                                  const Acceptance& rule);

// A value as the feedback shows an expected one: six decimals, as the reports print.
std::string shownExpected(double value);

// "row 1, column 3", counted from 1 as in mathematics, for a row-major index.
std::string elementPlace(int index);

// The step's line as --check prints it, without the newline: "Paso 1 T  = : correct", or
// "Paso 2 R  = : wrong at row 1, column 3: 0.707107 given, -0.707107 expected; it is ...",
// the first wrong element only; a renumbered title is said after the verdict.
std::string checkLine(const StepCheck& step);

// The line for a matrix of the answers that is no step of the exercise: "Paso 6 M (line
// 12): not a step of this exercise, not graded".
std::string extraLine(const AnsweredMatrix& extra);

// The outcome of a check: the lines of checkSteps and of the answers that are no step, and
// whether every step was given and correct.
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
