// Checking a student's worked matrices against the computed steps, as a teacher grades.
#pragma once

#include "answers.h"
#include "decimals.h"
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
// The teacher's rule, the default: a value written with d decimals, d at least floorDecimals
// (--decimals, 3 by default) and counted as at most MAX_GRADED_DECIMALS, is right when it is
// within one unit of its last decimal of x correctly rounded to d decimals: one off in the
// last digit either way is right, two off is wrong. So for x = 0.70710678: 0.707, 0.706,
// 0.708, 0.7071, 0.70711, 0.707106, 0.707107 and 0.707108 are right; 0.705, 0.7061 and
// 0.70700 are wrong. A value with six decimals or more that rounds to the report's printed f
// is right too, as copied from it: for x = -36.6 (the float -36.599998), -36.6, -36.600000
// and -36.599998 are right, as is the float's value written whole with fewer decimals
// (-1234567.875 for x = -1234567.891, the float -1234567.875). A value written with fewer
// than floorDecimals decimals is right
// only when it is x itself (1, 0, -18, 0.5, -36.6); 0.7 and 0.71 are wrong for 0.70710678,
// and "write at least 3 decimals" says why.
//
// With tolerance >= 0 (--tolerance) an absolute bound replaces the rule: right when
// |given - x| <= tolerance or |given - f| <= tolerance, whatever the decimals. Either way a
// NaN is right only against a NaN, an infinity only against itself.
//
// strictTotal (--strict-total): the total is judged against its exact value only, with no
// spread of hand work and no "follows from your steps".
struct Acceptance {
    int floorDecimals = DEFAULT_FLOOR_DECIMALS;
    double tolerance = -1;
    bool strictTotal = false;
};

// Whether given, written with decimals decimals, is right for the exact value exact whose
// report prints reported.
bool acceptedValue(double given, int decimals, double exact, float reported, const Acceptance& rule);

// Whether given, written with decimals decimals, is too short for the rule and nothing else:
// fewer decimals than floorDecimals, not exact, yet exact rounded to the decimals written
// ("0.71" and "0.7" for 0.70710678, not "0.72" or "1"). Never under a tolerance.
bool tooFewDecimals(double given, int decimals, double exact, const Acceptance& rule);

// The spread of hand work on a student's matrices A1 .. An, in the order they are applied (M
// of the documented kind 3 included), worked to w decimals: element by element, the least
// and the most total that these procedures give, a student's real ways of multiplying by
// hand. For each split k = 1 .. n-1 the right part Ak···A1 is multiplied from A1 (T1 first),
// the left part An···Ak+1 from An (the last step first), then left times right: k = n-1 is
// T1 first all the way, k = 1 the last step first all the way, the others the mixed orders.
// Every partial product (all but the total itself) is either rounded to w decimals or
// truncated to them; and P, the product not rounded at all, is one more procedure.
// The products are worked in decimal arithmetic (decimals.h) from the matrices' decimals,
// each partial product rounded half away from zero, half to even (at an exact tie a student
// may do either) or cut as a decimal.
struct HandSpread {
    ExactMatrix product;  // P = An···A1, unrounded
    double low[16];
    double high[16];
    DecimalUnits lowUnits[16];   // low and high as decimals, as verdicts use them
    DecimalUnits highUnits[16];
    bool finite[16];             // false where P is not finite: nothing is within it
};
HandSpread handSpread(const std::vector<ExactMatrix>& applied, int workingDecimals);

// Whether given, written with decimals decimals, is right for an element whose hand work
// spans low .. high: within one unit of its last decimal of that range, its ends rounded to
// the given's decimals (for low == high, the teacher's rule above without the report). With
// fewer than floorDecimals decimals only a value inside the range is right; with tolerance
// >= 0, low - tolerance .. high + tolerance.
bool withinSpread(double given, int decimals, double low, double high, const Acceptance& rule);

// A common slip that a whole given matrix matches.
struct Slip {
    std::string name;      // short, the same for every student, for counting: "R transposed"
    std::string sentence;  // for the student: "it is the transpose of the expected matrix"
};

// The spread of hand work on the key's steps of view's kind and method, each step rounded to
// decimals (M as it is where the kind applies it unreported): what a total given without its
// steps, written with decimals decimals, is judged against beside its exact value.
HandSpread keyHandSpread(const WrittenView& view, ProjectionKind kind, NormalizationMethod method,
                         int decimals);

// A slip's matrix: what a student who made that slip writes for a step or the total.
struct SlipMatrix {
    ExactMatrix matrix;
    Slip slip;
};

// Every common slip --check names for step (0 .. the step count - 1) of view's kind and
// method, or for the total (step = the step count), in the order it tries them; slips whose
// matrix is the expected one are left out. Two slips may give the same matrix: the first is
// the one --check names.
std::vector<SlipMatrix> slipMatrices(const WrittenView& view, ProjectionKind kind,
                                     NormalizationMethod method, int step);

// FollowsFromSteps: the total, wrong against the exact one, is the product of the student's
// own steps, some of which are wrong.
enum class Verdict { Correct, Wrong, NotAnswered, FollowsFromSteps };

// An element that is not right: where (row-major), the text the student wrote, and the
// exact value; decimalsAsked > 0 when it is only too short (see tooFewDecimals): the
// decimals the rule asks for.
struct WrongElement {
    int index;
    std::string given;
    double expected;
    int decimalsAsked = 0;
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
    bool decimalComma = false;  // the student writes decimal commas: expected values shown so
    // checkAnswers: the step's matrix has a row that could not be read (its problem, see
    // AnsweredMatrix), and the step is not judged.
    std::string problem;
};

// Compares each given step with the exact one, element by element, under rule; one entry
// per step of normalization in its order, the total last. An element of the total is also
// right when it is within the spread of hand work (handSpread) on the right steps: the
// student's steps that are right, and for the others (missing or wrong) the key's steps
// rounded to the student's working decimals w (among the given matrices that show
// decimals, the fewest of each one's most, at least floorDecimals and at most
// MAX_GRADED_DECIMALS). A total that is not right follows from the steps when every element
// is right or within the spread of hand work on the student's own steps (the key's rounded
// where one is missing), some given step is wrong, and the steps are not nonsense: at most
// one step is wrong, or every wrong step is a named slip and most given steps are right.
// A wrong total lists only the elements that neither are right nor follow. Under a
// tolerance the spreads are the products themselves, taken unrounded with the key's exact
// steps where one is missing and within the tolerance; under strictTotal the total is judged
// against its exact value only. A wrong step is
// matched against the common slips: the transpose; the other method's formula; a
// translation whose signs are flipped in its last column only; R with u and v negated
// (u = vpn x vup); a row or column with the wrong sign; for the total, the product in the
// wrong order, the total without M (the documented kind 3) or without any one step, and the
// total of an R with u and v negated, each matched as the total is, against its exact value
// or the spread of hand work on the student's steps (the right steps' when the student's are
// nonsense). view, kind and method are those that built normalization. Answers without a
// title (no step of the exercise) are left out.
std::vector<StepCheck> checkSteps(const std::vector<AnsweredMatrix>& answers,
                                  const ViewNormalization& normalization, const WrittenView& view,
                                  ProjectionKind kind, NormalizationMethod method,
                                  const Acceptance& rule);

// A value as the feedback shows an expected one: six decimals, as the reports print; with a
// decimal comma for a student who writes one ("0,707107").
std::string shownExpected(double value, bool decimalComma = false);

// text, a wrong element's line, with what the element lacks when it is only too short:
// "0,71 given, 0,707107 expected; write at least 3 decimals".
std::string withDecimalsAsked(const std::string& text, const WrongElement& wrong);

// "row 1, column 3", counted from 1 as in mathematics, for a row-major index.
std::string elementPlace(int index);

// The step's line as --check prints it, without the newline: "Paso 1 T  = : correct", or
// "Paso 2 R  = : wrong at row 1, column 3: 0.707107 given, -0.707107 expected; it is ...",
// the first wrong element only; a renumbered title is said after the verdict.
std::string checkLine(const StepCheck& step);

// The line for a matrix of the answers that is no step of the exercise: "Paso 6 M (line
// 12): not a step of this exercise, not graded".
std::string extraLine(const AnsweredMatrix& extra);

// Whether a matrix that answers no step is M where the exercise gives M (the documented kind
// 3 applies it after the reported steps): titled "Paso N M" and normalization's M unreported.
bool isGivenDivision(const AnsweredMatrix& extra, const ViewNormalization& normalization);

// The line for such a matrix: "Paso 6 M (line 12): M, given with the exercise, not graded",
// and when a number of it is not M's, the first such: "...; at row 4, column 3 M has -1, 1
// given" (rows and columns counted from 1).
std::string givenDivisionLine(const AnsweredMatrix& extra);

// The outcome of a check: the steps checkSteps judged, those whose matrix has a row that
// could not be read set aside ("Paso 2 R  = : could not be read: F:3: ..."), their lines and
// those of the answers that are no step, and whether every step was given and correct.
struct CheckResult {
    std::vector<StepCheck> steps;
    std::vector<std::string> lines;
    bool allCorrect;
};
CheckResult checkAnswers(const std::vector<AnsweredMatrix>& answers,
                         const ViewNormalization& normalization, const WrittenView& view,
                         ProjectionKind kind, NormalizationMethod method, const Acceptance& rule);

// The rule that --decimals and --tolerance ask for (each empty when not given): the teacher's
// rule with its floor, or the absolute bound. Adds "--decimals: ..." / "--tolerance: ..." to
// errors for a value that is not one, and for both given at once.
Acceptance acceptanceFromFlags(const std::string& decimals, const std::string& tolerance,
                               std::vector<std::string>& errors);

// Why a view's key cannot be checked against, or empty when it can: a step or the total that
// is not finite, as the documented method's shear for vrp.z = 0 (then: use --method textbook).
std::string keyProblem(const ViewSpec& view, const ViewNormalization& normalization, NormalizationMethod method);
