// A question bank for Moodle (its "Moodle XML format"): one category and one question of
// type "Embedded answers (Cloze)" per view, whose blanks Moodle grades as --check does.
// Pure functions over text; the pictures come from the caller as PNG bytes.
//
// Cloze, as Moodle documents it: a blank is {WEIGHT:NUMERICAL:ALTERNATIVES} in the question's
// HTML, its alternatives apart by ~, each "=" (right) or "%P%" (P percent) then
// VALUE:TOLERANCE, then optionally #FEEDBACK; Moodle accepts a number within TOLERANCE of
// VALUE, a decimal point or a lone comma alike, and the first alternative that matches
// decides. Text outside the blanks holds no "{" or "}" (written &#123; and &#125;), so that
// nothing a user gives can open a blank.
#pragma once

#include "asked_steps.h"
#include "viewing.h"
#include "written_view.h"

#include <string>
#include <string_view>
#include <vector>

// The decimals a bank asks for: each element rounded to D of them.
constexpr int DEFAULT_QUIZ_DECIMALS = 3, MIN_QUIZ_DECIMALS = 1, MAX_QUIZ_DECIMALS = 6;

// The view files of variants 1 .. count: variant i is the file that --exercise-set gives a
// student whose id is i ("1", "2", ...) for the same course text, kind and method, with the
// same attempt rule, so that no two variants share a view.
std::vector<std::string> quizViewFiles(std::string_view course, ProjectionKind kind,
                                       NormalizationMethod method, int count);

// One alternative of a blank: the value, in whole units of 10^-decimals (-707 for -0.707 at
// 3), the tolerance in tenths of that unit (10: one unit), its grade in percent, and its
// feedback (plain text, empty for none).
struct QuizAlternative {
    long long units;
    int toleranceTenths;
    int percent;
    std::string feedback;
};

// One element of a step's table: printed as the number text when every exercise of the kind
// and method has it alike, else a blank whose alternatives are tried in order.
struct QuizCell {
    bool blank = false;
    std::string text;  // a printed element: "0", "1", "-1"
    std::vector<QuizAlternative> alternatives;
};

// The 16 cells (row-major) of step (0 .. the step count - 1; the total at the step count)
// of view's kind and method, each element asked to decimals (1 .. MAX_QUIZ_DECIMALS):
// - the right answer, 100%: the exact element (what --check grades against) rounded to
//   decimals, one unit of the last decimal either way; at six decimals also the report's
//   float rounded to six, as copied from the report, when that lies outside;
// - for every slip --check names (slipMatrices), in its order, 0% with the slip's sentence:
//   the slip's element rounded to decimals, only where no right answer accepts it and no
//   earlier slip gives it; one unit either way, or half a unit where a whole one would reach
//   a value that is right.
// An element is printed instead of asked where shared says every exercise has it alike and
// this view's element, rounded, is that value. written is view's numbers as written.
std::vector<QuizCell> quizCells(const ViewSpec& view, const WrittenView& written,
                                ProjectionKind kind, NormalizationMethod method, int step,
                                int decimals, const SharedElements& shared);

// A blank as Cloze writes it, of weight points: "{1:NUMERICAL:=0.707:0.001~%0%-0.707:0.001#it
// is ...}", the feedback HTML-escaped with }, ~, #, \, / and " as character references.
std::string clozeBlank(const QuizCell& cell, int decimals, long weight = 1);

// How a question's points are shared among its blanks.
enum class QuizWeights {
    Steps,     // each matrix asked weighs the same, its blanks sharing its points alike
    Elements,  // one point a blank
};

// The weight of each blank of the matrix asked i, whose blanks blanks[i] counts, so that
// with Steps every matrix with a blank weighs the same in whole points (the least common
// multiple of the counts, over each count) and with Elements each blank one point.
std::vector<long> blankWeights(const std::vector<int>& blanks, QuizWeights weights);

// units of 10^-decimals as a decimal with a point: (-707, 3) gives "-0.707", (0, 2) "0.00".
std::string unitsText(long long units, int decimals);

// text made safe for HTML and for Cloze: & < > " ' as character references, { and } as
// &#123; and &#125;. text must be well-formed UTF-8 without control characters other than
// tabs and line ends (a user's text goes through printableText first).
std::string htmlText(std::string_view text);

// One view of the bank: its view file, the world's picture as PNG bytes (empty: none) and
// the --explain text for the general feedback.
struct QuizVariant {
    std::string viewFile;
    std::string picture;
    std::string explanation;
};

// What the bank asks for, and how it names itself.
struct QuizSettings {
    std::string course;  // names the category and the questions
    ProjectionKind kind = PROJ_PERSPECTIVE_TO_PARALLEL;
    NormalizationMethod method = NormalizationMethod::Documented;
    int decimals = DEFAULT_QUIZ_DECIMALS;
    AskedSteps asked;     // the steps asked, by index, and the total
    std::string pageUrl;  // the web page's address, empty: no link
    bool exam = false;    // no invitation to paste the view into view-steps or the page, no link
    QuizWeights weights = QuizWeights::Steps;
};

// The most questions a bank holds: past this, a file is too large for Moodle's import.
constexpr int MAX_QUIZ_QUESTIONS = 10000;

// What makes a bank, as its category and its idnumbers carry it, so that two banks made
// differently never share them and the same bank imported again lands on itself:
// "k3-documented-t1.r.t2.sh.s.total-d3" then "-exam" and "-elements" where they apply, then
// "-c" and the FNV-1a hash of the course text in eight hex digits.
std::string quizBankKey(const QuizSettings& settings, const ViewNormalization& sample);

// The whole Moodle XML file: quizBankHead, each variant's quizQuestionXml, quizBankTail.
std::string quizBankXml(const QuizSettings& settings, const std::vector<QuizVariant>& variants);

// The file's start: the XML declaration, <quiz> and the category: the course text ("view-steps"
// when it is empty), below it the bank's own "kind K, METHOD, STEPS, D decimals" (with
// ", exam" and ", one point a blank" where they apply), its description counting count views.
std::string quizBankHead(const QuizSettings& settings, int count);

// Variant number (from 1) as a Cloze question named "COURSE: variant i" with the idnumber
// "view-steps-KEY-i" (quizBankKey). Its text, in the language view-steps speaks: what to work
// out and to how many decimals, the view file in a <pre> (inviting a paste into view-steps
// or the page unless exam), the picture as the question's file view-I.png with alt text,
// with pageUrl and not exam a link to the page showing the view with its answers hidden,
// what the total is the product of (M given where no step shows it), then a <table> per step
// asked (<caption> askedHeading) of 4 rows of 4 cells (quizCells), every cell as wide as a
// blank, the blanks weighed by blankWeights. General feedback: every step's report and the
// explanation.
// shared is sharedElements of the settings' kind and method.
std::string quizQuestionXml(const QuizSettings& settings, const QuizVariant& variant, int number,
                            const SharedElements& shared);

// The file's end.
std::string quizBankTail();
