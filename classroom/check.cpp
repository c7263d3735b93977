#include "check.h"

#include "i18n.h"
#include "quote.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <cmath>

namespace {

// 10^d for the graded decimals 0 .. MAX_GRADED_DECIMALS.
constexpr double DECIMAL_SCALE[MAX_GRADED_DECIMALS + 1] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

// A hair of relative room, so that a decimal text's own binary rounding (0.001 is not
// exactly 1/1000) and the double steps' rounding never decide a verdict.
constexpr double HAIR = 1e-9;

// Half a unit of the reports' sixth decimal: a value within it of the float prints as the
// float's six decimals.
constexpr double HALF_SIXTH = 0.5e-6;

int gradedDecimals(int decimals, const Acceptance& rule)
{
    return std::clamp(decimals < rule.floorDecimals ? rule.floorDecimals : decimals, 0, MAX_GRADED_DECIMALS);
}

// value correctly rounded to graded decimals.
double rounded(double value, int graded)
{
    return std::round(value * DECIMAL_SCALE[graded]) / DECIMAL_SCALE[graded];
}

// Whether given, written with decimals, is within one unit of its last graded decimal of
// the exact value rounded, with room to spare.
bool withinOneUnit(double given, int decimals, double exact, double room, const Acceptance& rule)
{
    const int graded = gradedDecimals(decimals, rule);
    const double unit = 1 / DECIMAL_SCALE[graded];
    // Decimals beyond the graded ones are rounded off first: 0.2962972 is held as 0.296297.
    if (decimals > graded) given = rounded(given, graded);
    return std::fabs(given - rounded(exact, graded)) <=
           unit * (1 + HAIR) + room + std::fabs(exact) * HAIR * 1e-3;
}

// The float a double value rounds to, infinity beyond float's range.
float asFloat(double value)
{
    if (std::fabs(value) >= 0x1.ffffffp127) return value > 0 ? INFINITY : -INFINITY;
    return static_cast<float>(value);
}

std::string shown(const std::string& text)
{
    return printableText(text);
}

bool matches(const AnsweredMatrix& given, const ExactMatrix& m, const Acceptance& rule)
{
    for (int i = 0; i < 16; ++i) {
        if (!acceptedValue(given.values[i], given.decimals[i], m.e[i], asFloat(m.e[i]), rule)) return false;
    }
    return true;
}

// Two exact matrices are the same when they agree to the reports' six decimals.
bool sameMatrix(const ExactMatrix& a, const ExactMatrix& b)
{
    for (int i = 0; i < 16; ++i) {
        if (!(std::fabs(a.e[i] - b.e[i]) <= 1e-6) && !(a.e[i] == b.e[i])) return false;
    }
    return true;
}

ExactMatrix transposed(const ExactMatrix& m)
{
    ExactMatrix t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) t.e[4 * c + r] = m.e[4 * r + c];
    }
    return t;
}

// m with the elements whose indices are listed negated.
ExactMatrix negated(ExactMatrix m, std::initializer_list<int> elements)
{
    for (int i : elements) m.e[i] = -m.e[i];
    return m;
}

// The exact matrices of the normalization in the order they are applied: the reported
// steps, then the unreported M of the documented kind 3.
std::vector<ExactMatrix> appliedMatrices(const ExactNormalization& n)
{
    std::vector<ExactMatrix> applied;
    for (int i = 0; i < n.stepCount; ++i) applied.push_back(n.steps[i].matrix);
    if (n.divisionUnreported) applied.push_back(exactDivisionMatrix());
    return applied;
}

ExactMatrix composed(const std::vector<ExactMatrix>& applied)
{
    return appliedProduct(applied.data(), static_cast<int>(applied.size()));
}

// R with u and v both negated, as u = vpn x vup gives them: rows 0 and 1 flipped.
ExactMatrix uvNegated(const ExactMatrix& rotation)
{
    return negated(rotation, {0, 1, 2, 3, 4, 5, 6, 7});
}

// The search for a common slip that a given matrix matches: the slips are tried in order and
// the first whose matrix differs from the expected one and matches the given one is the
// slip. A slip's matrix is formed only when the search comes to it, and its texts only for
// the slip found: grading a class never shows most of them.
struct SlipSearch {
    SlipSearch(const AnsweredMatrix& g, const ExactMatrix& e, const Acceptance& r)
        : given(g), expected(e), rule(r)
    {
    }
    const AnsweredMatrix& given;
    const ExactMatrix& expected;
    const Acceptance& rule;
    bool found = false;
    Slip slip;
    std::vector<SlipMatrix>* every = nullptr;  // when set: every slip's matrix, none found

    // formMatrix() gives the matrix a student may have formed instead; makeSlip() names it.
    template <class FormMatrix, class MakeSlip>
    void consider(FormMatrix formMatrix, MakeSlip makeSlip)
    {
        if (found) return;
        const ExactMatrix m = formMatrix();
        if (every != nullptr) {
            if (!sameMatrix(m, expected)) every->push_back({m, makeSlip()});
            return;
        }
        if (!sameMatrix(m, expected) && matches(given, m, rule)) {
            slip = makeSlip();
            found = true;
        }
    }
};

// The slips any step or the total may show, in the order they are tried: the transpose and
// the other method's formula. otherMatrix() gives the other method's matrix, or null when
// that method has no such step.
template <class OtherMatrix>
void tryCommonSlips(SlipSearch& search, const char* symbol, OtherMatrix otherMatrix, bool otherIsTextbook)
{
    search.consider([&] { return transposed(search.expected); }, [&] {
        return Slip{formatText(_("%s transposed"), symbol), _("it is the transpose of the expected matrix")};
    });
    if (search.found) return;
    const ExactMatrix* other = otherMatrix();
    if (other == nullptr) return;
    search.consider([&] { return *other; }, [&] {
        return otherIsTextbook ? Slip{formatText(_("%s of the textbook method"), symbol),
                                      _("it is the textbook method's matrix; the documented "
                                        "one was asked for")}
                               : Slip{formatText(_("%s of the documented method"), symbol),
                                      _("it is the documented method's matrix; the textbook "
                                        "one was asked for")};
    });
}

// A row or a column with the wrong sign: tried last, as the more specific slips name the
// same matrices better. Rows and columns are counted from 1, as in mathematics.
void trySignSlips(SlipSearch& search, const char* symbol)
{
    const ExactMatrix& expected = search.expected;
    for (int k = 0; k < 4; ++k) {
        search.consider([&] { return negated(expected, {4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 3}); }, [&] {
            return Slip{formatText(_("%s row %d sign flipped"), symbol, k + 1),
                        formatText(_("it is the expected matrix with row %d's sign flipped"), k + 1)};
        });
        search.consider([&] { return negated(expected, {k, 4 + k, 8 + k, 12 + k}); }, [&] {
            return Slip{formatText(_("%s column %d sign flipped"), symbol, k + 1),
                        formatText(_("it is the expected matrix with column %d's sign flipped"), k + 1)};
        });
    }
}

// The slips of a step, in the order they are tried.
template <class OtherMatrix>
void tryStepSlips(SlipSearch& search, const ExactNormalization::Step& step, OtherMatrix otherMatrix,
                  bool otherIsTextbook)
{
    const char* symbol = step.symbol;
    tryCommonSlips(search, symbol, otherMatrix, otherIsTextbook);
    if (symbol[0] == 'T') {
        search.consider([&] { return negated(step.matrix, {3, 7, 11}); }, [&] {
            return Slip{formatText(_("%s translation sign flipped"), symbol),
                        _("the translation goes the other way: column 4's signs are flipped "
                          "above the 1")};
        });
    }
    if (std::string_view(symbol) == "R") {
        search.consider([&] { return uvNegated(step.matrix); }, [] {
            return Slip{_("R with u and v negated"),
                        _("u and v are both negated: u = vpn x vup was taken instead of vup x vpn")};
        });
    }
    trySignSlips(search, symbol);
}

// The slips of the total, in the order they are tried.
template <class OtherMatrix>
void tryTotalSlips(SlipSearch& search, const ExactNormalization& n, OtherMatrix otherMatrix,
                   bool otherIsTextbook)
{
    tryCommonSlips(search, "total", otherMatrix, otherIsTextbook);
    const std::vector<ExactMatrix> applied = appliedMatrices(n);
    // The steps multiplied first to last, T1·R·...: the order of application reversed.
    search.consider([&] { return composed(std::vector<ExactMatrix>(applied.rbegin(), applied.rend())); }, [] {
        return Slip{_("total in the wrong order"),
                    _("it is the product in the wrong order (T1 first on the left)")};
    });
    for (size_t left = 0; left < applied.size() && applied.size() > 1; ++left) {
        auto without = [&] {
            std::vector<ExactMatrix> rest = applied;
            rest.erase(rest.begin() + static_cast<long>(left));
            return composed(rest);
        };
        if (static_cast<int>(left) == n.stepCount) {
            search.consider(without, [] {
                return Slip{_("total without M"),
                            _("it is the total without M: M is applied after S though not "
                              "reported, and the total includes it")};
            });
        } else {
            const ExactNormalization::Step& step = n.steps[left];
            search.consider(without, [&] {
                return Slip{formatText(_("total without %s"), step.symbol),
                            formatText(_("it is the total without %s (%s): every step belongs "
                                         "in the product"),
                                       step.symbol, bareTitle(step.title).c_str())};
            });
        }
    }
    for (int i = 0; i < n.stepCount; ++i) {
        if (std::string_view(n.steps[i].symbol) != "R") continue;
        search.consider([&] {
            std::vector<ExactMatrix> slipped = applied;
            slipped[static_cast<size_t>(i)] = uvNegated(slipped[static_cast<size_t>(i)]);
            return composed(slipped);
        }, [] {
            return Slip{_("total with u and v negated"),
                        _("it is the total of an R with u and v negated (u = vpn x vup instead "
                          "of vup x vpn)")};
        });
    }
    trySignSlips(search, "total");
}

ExactMatrix exactOf(const AnsweredMatrix& given)
{
    ExactMatrix m;
    for (int i = 0; i < 16; ++i) m.e[i] = given.values[i];
    return m;
}

// The decimals a student worked to (see CarriedAllowance): among the matrices that show
// decimals, the fewest of each one's most.
int workingDecimals(const std::vector<const AnsweredMatrix*>& matrices, const Acceptance& rule)
{
    int fewest = MAX_GRADED_DECIMALS;
    for (const AnsweredMatrix* m : matrices) {
        const int most = *std::max_element(m->decimals, m->decimals + 16);
        if (most > 0) fewest = std::min(fewest, most);
    }
    return gradedDecimals(fewest, rule);
}

// |m|, element by element.
ExactMatrix absolute(const ExactMatrix& m)
{
    ExactMatrix a;
    for (int i = 0; i < 16; ++i) a.e[i] = std::fabs(m.e[i]);
    return a;
}

// Half a unit of the scale's decimals where m is not already a value with those decimals,
// 0 where it is: what rounding m to them may move each element by.
ExactMatrix roundingBound(const ExactMatrix& m, double scale)
{
    ExactMatrix h;
    for (int i = 0; i < 16; ++i) {
        const double scaled = m.e[i] * scale;
        const bool onGrid = std::fabs(scaled - std::round(scaled)) <= HAIR * std::max(1.0, std::fabs(scaled));
        h.e[i] = onGrid ? 0 : 0.5 / scale;
    }
    return h;
}

ExactMatrix sum(const ExactMatrix& a, const ExactMatrix& b)
{
    ExactMatrix s;
    for (int i = 0; i < 16; ++i) s.e[i] = a.e[i] + b.e[i];
    return s;
}

}  // namespace

bool acceptedValue(double given, int decimals, double exact, float reported, const Acceptance& rule)
{
    if (std::isnan(reported) || std::isnan(exact)) return std::isnan(given);
    if (std::isinf(reported)) return given == static_cast<double>(reported);
    if (std::isinf(exact)) return given == exact;
    // The exact value itself, as a student writes the 0s, 1s and whole numbers of most steps, is
    // right under either rule: within the tolerance, and within half a unit of its own rounding
    // to any decimals (up to the hair of binary rounding, which the bound below allows).
    if (given == exact && std::fabs(exact) <= 1e15) return true;
    if (rule.tolerance >= 0) {
        return std::fabs(given - exact) <= rule.tolerance ||
               std::fabs(given - static_cast<double>(reported)) <= rule.tolerance;
    }
    if (withinOneUnit(given, decimals, exact, 0, rule)) return true;
    // Copied from the report: six decimals or more that round to the float's printed ones.
    const double f = reported;
    return decimals >= MAX_GRADED_DECIMALS &&
           std::fabs(given - f) <= HALF_SIXTH * (1 + HAIR) + std::fabs(f) * HAIR * 1e-3;
}

CarriedAllowance carriedAllowance(const std::vector<ExactMatrix>& applied, int workingDecimals)
{
    const int n = static_cast<int>(applied.size());
    const double scale = DECIMAL_SCALE[std::clamp(workingDecimals, 0, MAX_GRADED_DECIMALS)];
    CarriedAllowance carried;
    carried.product = composed(applied);
    carried.workingDecimals = workingDecimals;
    const ExactMatrix zero{};
    // T1 first: Qk = Ak···A1 rounded for k = 2 .. n-1 (0-based 1 .. n-2), each error carried
    // by |An|···|Ak+1|.
    ExactMatrix firstT1 = zero;
    ExactMatrix partial = applied[0];
    for (int k = 1; k + 1 < n; ++k) {
        multiplyExact(applied[k], partial, partial);
        ExactMatrix carriedBy = absolute(applied[n - 1]);
        for (int j = n - 2; j > k; --j) multiplyExact(carriedBy, absolute(applied[j]), carriedBy);
        ExactMatrix term;
        multiplyExact(carriedBy, roundingBound(partial, scale), term);
        firstT1 = sum(firstT1, term);
    }
    // M first: Pk = An···Ak rounded for k = n-1 .. 2 (0-based n-2 .. 1), each error carried
    // by |Ak-1|···|A1|.
    ExactMatrix firstM = zero;
    partial = applied[n - 1];
    for (int k = n - 2; k >= 1; --k) {
        multiplyExact(partial, applied[k], partial);
        ExactMatrix carriedBy = absolute(applied[0]);
        for (int j = 1; j < k; ++j) multiplyExact(absolute(applied[j]), carriedBy, carriedBy);
        ExactMatrix term;
        multiplyExact(roundingBound(partial, scale), carriedBy, term);
        firstM = sum(firstM, term);
    }
    for (int i = 0; i < 16; ++i) carried.allowance[i] = std::max(firstT1.e[i], firstM.e[i]);
    return carried;
}

std::vector<StepCheck> checkSteps(const std::vector<AnsweredMatrix>& answers,
                                  const ViewNormalization& normalization, const ViewSpec& view,
                                  ProjectionKind kind, NormalizationMethod method,
                                  const Acceptance& rule)
{
    const ExactNormalization exact = buildExactNormalization(view, kind, method);
    // The other method's steps, to recognise its formulas where this one's were asked for;
    // built when a slip search first comes to one.
    ExactNormalization other;
    bool otherBuilt = false;
    const bool textbook = method == NormalizationMethod::Textbook;

    std::vector<StepCheck> checks;
    const std::vector<std::string> titles = reportTitles(normalization);
    checks.reserve(titles.size());
    std::vector<const AnsweredMatrix*> givenSteps;
    bool stepsRight = true;
    for (size_t t = 0; t < titles.size(); ++t) {
        StepCheck check;
        check.title = titles[t];
        const AnsweredMatrix* given = nullptr;
        for (const AnsweredMatrix& a : answers) {
            if (a.title == titles[t]) given = &a;
        }
        const bool isTotal = t + 1 == titles.size();
        if (!isTotal) givenSteps.push_back(given);
        if (given == nullptr) {
            stepsRight = false;
            checks.push_back(std::move(check));
            continue;
        }
        if (given->renumbered) {
            check.writtenTitle = given->written;
            check.line = given->line;
        }
        const ExactMatrix& expected = isTotal ? exact.total : exact.steps[t].matrix;
        const Matrix4& reported = isTotal ? normalization.total : normalization.steps[t].matrix;
        for (int i = 0; i < 16; ++i) {
            if (!acceptedValue(given->values[i], given->decimals[i], expected.e[i], reported.e[i], rule)) {
                check.wrong.push_back({i, given->texts[i], expected.e[i]});
            }
        }
        if (isTotal && !check.wrong.empty() &&
            std::find(givenSteps.begin(), givenSteps.end(), nullptr) == givenSteps.end()) {
            // Error carried forward: the total against the product of the student's steps.
            std::vector<ExactMatrix> applied;
            for (const AnsweredMatrix* step : givenSteps) applied.push_back(exactOf(*step));
            if (exact.divisionUnreported) applied.push_back(exactDivisionMatrix());
            std::vector<const AnsweredMatrix*> shown = givenSteps;
            shown.push_back(given);
            const CarriedAllowance carried = carriedAllowance(applied, workingDecimals(shown, rule));
            // An element that follows from the steps is no slip of the total's own.
            std::vector<WrongElement> neither;
            for (const WrongElement& w : check.wrong) {
                const int i = w.index;
                const double p = carried.product.e[i], room = carried.allowance[i];
                const bool follows =
                    std::isfinite(p) && (rule.tolerance >= 0
                                             ? std::fabs(given->values[i] - p) <= rule.tolerance + room
                                             : withinOneUnit(given->values[i], given->decimals[i], p, room, rule));
                if (!follows) neither.push_back(w);
            }
            if (neither.empty()) {
                check.verdict = stepsRight ? Verdict::Correct : Verdict::FollowsFromSteps;
                if (stepsRight) check.wrong.clear();
                checks.push_back(std::move(check));
                continue;
            }
            check.wrong = neither;
        }
        if (check.wrong.empty()) {
            check.verdict = Verdict::Correct;
            checks.push_back(std::move(check));
            continue;
        }
        check.verdict = Verdict::Wrong;
        stepsRight = false;
        // The other method's matrix for this step, its steps built the first time one is asked for.
        auto otherMatrix = [&]() -> const ExactMatrix* {
            if (!otherBuilt) {
                other = buildExactNormalization(view, kind, textbook ? NormalizationMethod::Documented
                                                                     : NormalizationMethod::Textbook);
                otherBuilt = true;
            }
            return isTotal                                ? &other.total
                   : static_cast<int>(t) < other.stepCount ? &other.steps[t].matrix
                                                           : nullptr;
        };
        SlipSearch search{*given, expected, rule};
        if (isTotal) {
            tryTotalSlips(search, exact, otherMatrix, !textbook);
        } else {
            tryStepSlips(search, exact.steps[t], otherMatrix, !textbook);
        }
        check.slip = std::move(search.slip);
        checks.push_back(std::move(check));
    }
    return checks;
}

std::vector<SlipMatrix> slipMatrices(const ViewSpec& view, ProjectionKind kind,
                                     NormalizationMethod method, int step)
{
    const ExactNormalization exact = buildExactNormalization(view, kind, method);
    const bool textbook = method == NormalizationMethod::Textbook;
    const ExactNormalization other = buildExactNormalization(
        view, kind, textbook ? NormalizationMethod::Documented : NormalizationMethod::Textbook);
    const bool isTotal = step == exact.stepCount;
    const AnsweredMatrix none{};
    const Acceptance rule;
    std::vector<SlipMatrix> every;
    SlipSearch search{none, isTotal ? exact.total : exact.steps[step].matrix, rule};
    search.every = &every;
    auto otherMatrix = [&]() -> const ExactMatrix* {
        return isTotal ? &other.total : step < other.stepCount ? &other.steps[step].matrix : nullptr;
    };
    if (isTotal) {
        tryTotalSlips(search, exact, otherMatrix, !textbook);
    } else {
        tryStepSlips(search, exact.steps[step], otherMatrix, !textbook);
    }
    return every;
}

std::string shownExpected(double value)
{
    if (!std::isfinite(value)) {
        char text[REPORT_VALUE_MAX];
        return std::string(text, static_cast<size_t>(formatReportValue(asFloat(value), text)));
    }
    // A value that prints as zero prints without a sign, as in the reports.
    if (std::fabs(value) < HALF_SIXTH) value = 0;
    return formatText("%.6f", value);
}

std::string elementPlace(int index)
{
    return formatText(_("row %d, column %d"), index / 4 + 1, index % 4 + 1);
}

std::string checkLine(const StepCheck& step)
{
    const char* title = step.title.c_str();
    std::string text;
    switch (step.verdict) {
    case Verdict::Correct:
        text = formatText(_("%s: correct"), title);
        break;
    case Verdict::NotAnswered:
        text = formatText(_("%s: not answered"), title);
        break;
    case Verdict::FollowsFromSteps:
        text = formatText(_("%s: follows from your steps: it is their product, but they are not "
                            "all right"),
                          title);
        break;
    case Verdict::Wrong: {
        const WrongElement& first = step.wrong.front();
        text = formatText(_("%s: wrong at row %d, column %d: %s given, %s expected"), title,
                          first.index / 4 + 1, first.index % 4 + 1, shown(first.given).c_str(),
                          shownExpected(first.expected).c_str());
        if (!step.slip.name.empty()) text = formatText(_("%s; %s"), text.c_str(), step.slip.sentence.c_str());
        break;
    }
    }
    if (!step.writtenTitle.empty()) {
        text = formatText(_("%s (written as %s, line %d)"), text.c_str(),
                          quotedText(step.writtenTitle).c_str(), step.line);
    }
    return text;
}

std::string extraLine(const AnsweredMatrix& extra)
{
    return formatText(_("%s (line %d): not a step of this exercise, not graded"),
                      printableText(extra.written).c_str(), extra.line);
}

CheckResult checkAnswers(const std::vector<AnsweredMatrix>& answers,
                         const ViewNormalization& normalization, const ViewSpec& view,
                         ProjectionKind kind, NormalizationMethod method, const Acceptance& rule)
{
    CheckResult result{{}, true};
    for (const StepCheck& step : checkSteps(answers, normalization, view, kind, method, rule)) {
        result.lines.push_back(checkLine(step));
        result.allCorrect = result.allCorrect && step.verdict == Verdict::Correct;
    }
    for (const AnsweredMatrix& a : answers) {
        if (a.title.empty()) result.lines.push_back(extraLine(a));
    }
    return result;
}

Acceptance acceptanceFromFlags(const std::string& decimals, const std::string& tolerance,
                               std::vector<std::string>& errors)
{
    Acceptance rule;
    if (!decimals.empty()) {
        const std::optional<WrittenNumber> n = readWrittenNumber(decimals);
        if (!n || n->decimals != 0 || !(n->value >= 0) || n->value > MAX_GRADED_DECIMALS) {
            errors.push_back(formatText(_("--decimals: %s is not a count of decimals, use 0 to %d, "
                                          "e.g. --decimals 4"),
                                        quotedText(decimals).c_str(), MAX_GRADED_DECIMALS));
        } else {
            rule.floorDecimals = static_cast<int>(n->value);
        }
    }
    if (!tolerance.empty()) {
        const std::optional<WrittenNumber> n = readWrittenNumber(tolerance);
        if (!n || !(n->value >= 0) || !std::isfinite(n->value)) {
            errors.push_back(formatText(_("--tolerance: %s is not a tolerance, use a number of at "
                                          "least 0, e.g. 0.0000015"),
                                        quotedText(tolerance).c_str()));
        } else {
            rule.tolerance = n->value;
        }
    }
    if (!decimals.empty() && !tolerance.empty()) {
        errors.push_back(_("--tolerance: replaces the rule that --decimals sets; give one of them"));
    }
    return rule;
}
