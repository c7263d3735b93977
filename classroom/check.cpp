#include "check.h"

#include "quote.h"

#include <cmath>

namespace {

// 10^-d for the graded decimals 0 .. MAX_GRADED_DECIMALS.
constexpr double DECIMAL_UNIT[MAX_GRADED_DECIMALS + 1] = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6};

// Float's relative spacing, 2^-23: rounding a value to the nearest float moves it by at most
// half a spacing, so |e|·2^-23 bounds the expected value's own rounding with room to spare.
constexpr double FLOAT_SPACING = 1.0 / (1 << 23);

// Two computed matrices are the same when they agree as if written to the reports' decimals.
const Acceptance COMPUTED_SAME{MAX_GRADED_DECIMALS, -1};

std::string shown(double value)
{
    char text[REPORT_VALUE_MAX];
    const int length = formatReportValue(static_cast<float>(value), text);
    return std::string(text, static_cast<size_t>(length));
}

bool matches(const AnsweredMatrix& given, const Matrix4& m, const Acceptance& rule)
{
    for (int i = 0; i < 16; ++i) {
        if (!acceptedValue(given.values[i], given.decimals[i], m.e[i], rule)) return false;
    }
    return true;
}

bool sameMatrix(const Matrix4& a, const Matrix4& b)
{
    for (int i = 0; i < 16; ++i) {
        if (!acceptedValue(a.e[i], MAX_GRADED_DECIMALS, b.e[i], COMPUTED_SAME)) return false;
    }
    return true;
}

Matrix4 transposed(const Matrix4& m)
{
    Matrix4 t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) t.e[4 * c + r] = m.e[4 * r + c];
    }
    return t;
}

// m with the elements whose indices are listed negated.
Matrix4 negated(Matrix4 m, std::initializer_list<int> elements)
{
    for (int i : elements) m.e[i] = -m.e[i];
    return m;
}

// The matrices of the normalization in the order they are applied: the reported steps, then
// the unreported M of the documented kind 3.
std::vector<Matrix4> appliedMatrices(const ViewNormalization& n)
{
    std::vector<Matrix4> applied;
    for (int i = 0; i < n.stepCount; ++i) applied.push_back(n.steps[i].matrix);
    if (n.divisionUnreported) {
        Matrix4 division;
        perspectiveDivisionMatrix(division);
        applied.push_back(division);
    }
    return applied;
}

// The product of matrices given in the order they are applied: the first on the right.
Matrix4 composed(const std::vector<Matrix4>& applied)
{
    Matrix4 product = applied.front();
    for (size_t i = 1; i < applied.size(); ++i) multiplyMatrix4(applied[i], product, product);
    return product;
}

// R with u and v both negated, as u = vpn x vup gives them: rows 0 and 1 flipped.
Matrix4 uvNegated(const Matrix4& rotation)
{
    return negated(rotation, {0, 1, 2, 3, 4, 5, 6, 7});
}

// A matrix a student may have formed instead of the expected one, and what that slip is.
struct Candidate {
    Matrix4 matrix;
    Slip slip;
};

// The slips any step or the total may show, in the order they are tried: the transpose and
// the other method's formula.
void addCommonSlips(const Matrix4& expected, const std::string& symbol, const Matrix4* other,
                    const char* otherName, std::vector<Candidate>& out)
{
    out.push_back({transposed(expected), {symbol + " transposed", "it is the transpose of the expected matrix"}});
    if (other != nullptr) {
        const std::string asked = std::string(otherName) == "textbook" ? "documented" : "textbook";
        out.push_back({*other,
                       {symbol + " of the " + otherName + " method",
                        std::string("it is the ") + otherName + " method's matrix; the " + asked +
                            " one was asked for"}});
    }
}

// A row or a column with the wrong sign: tried last, as the more specific slips name the
// same matrices better.
void addSignSlips(const Matrix4& expected, const std::string& symbol, std::vector<Candidate>& out)
{
    for (int k = 0; k < 4; ++k) {
        const std::string index = std::to_string(k);
        out.push_back({negated(expected, {4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 3}),
                       {symbol + " row " + index + " sign flipped",
                        "it is the expected matrix with row " + index + "'s sign flipped"}});
        out.push_back({negated(expected, {k, 4 + k, 8 + k, 12 + k}),
                       {symbol + " column " + index + " sign flipped",
                        "it is the expected matrix with column " + index + "'s sign flipped"}});
    }
}

std::vector<Candidate> stepSlips(const ViewNormalization::Step& step, const Matrix4* other,
                                 const char* otherName)
{
    const std::string symbol = step.symbol;
    std::vector<Candidate> out;
    addCommonSlips(step.matrix, symbol, other, otherName, out);
    if (symbol[0] == 'T') {
        out.push_back({negated(step.matrix, {3, 7, 11}),
                       {symbol + " translation sign flipped",
                        "the translation goes the other way: column 3's signs are flipped above "
                        "the 1"}});
    }
    if (symbol == "R") {
        out.push_back({uvNegated(step.matrix),
                       {"R with u and v negated",
                        "u and v are both negated: u = vpn x vup was taken instead of vup x vpn"}});
    }
    addSignSlips(step.matrix, symbol, out);
    return out;
}

std::vector<Candidate> totalSlips(const ViewNormalization& n, const Matrix4* other,
                                  const char* otherName)
{
    std::vector<Candidate> out;
    addCommonSlips(n.total, "total", other, otherName, out);
    const std::vector<Matrix4> applied = appliedMatrices(n);
    // The steps multiplied first to last, T1·R·...: the order of application reversed.
    out.push_back({composed(std::vector<Matrix4>(applied.rbegin(), applied.rend())),
                   {"total in the wrong order", "it is the product in the wrong order (T1 first on the left)"}});
    for (size_t left = 0; left < applied.size(); ++left) {
        std::vector<Matrix4> rest = applied;
        rest.erase(rest.begin() + static_cast<long>(left));
        if (rest.empty()) continue;
        const bool isDivision = static_cast<int>(left) == n.stepCount;
        if (isDivision) {
            out.push_back({composed(rest),
                           {"total without M",
                            "it is the total without M: M is applied after S though not "
                            "reported, and the total includes it"}});
        } else {
            const std::string symbol = n.steps[left].symbol;
            out.push_back({composed(rest),
                           {"total without " + symbol,
                            "it is the total without " + symbol + " (" +
                                bareTitle(n.steps[left].title) + "): every step belongs in "
                                "the product"}});
        }
    }
    for (int i = 0; i < n.stepCount; ++i) {
        if (std::string(n.steps[i].symbol) != "R") continue;
        std::vector<Matrix4> slipped = applied;
        slipped[static_cast<size_t>(i)] = uvNegated(slipped[static_cast<size_t>(i)]);
        out.push_back({composed(slipped),
                       {"total with u and v negated",
                        "it is the total of an R with u and v negated (u = vpn x vup instead of "
                        "vup x vpn)"}});
    }
    addSignSlips(n.total, "total", out);
    return out;
}

// The first slip whose matrix differs from the expected one and matches the given one.
Slip slipOf(const AnsweredMatrix& given, const Matrix4& expected,
            const std::vector<Candidate>& candidates, const Acceptance& rule)
{
    for (const Candidate& c : candidates) {
        if (!sameMatrix(c.matrix, expected) && matches(given, c.matrix, rule)) return c.slip;
    }
    return {};
}

}  // namespace

bool acceptedValue(double given, int decimals, float expected, const Acceptance& rule)
{
    if (std::isnan(expected)) return std::isnan(given);
    if (std::isinf(expected)) return given == static_cast<double>(expected);
    const double e = expected;
    const double difference = std::fabs(given - e);
    if (rule.tolerance >= 0) return difference <= rule.tolerance;
    int graded = decimals < rule.floorDecimals ? rule.floorDecimals : decimals;
    if (graded > MAX_GRADED_DECIMALS) graded = MAX_GRADED_DECIMALS;
    if (graded < 0) graded = 0;
    // One unit of the last graded decimal, with a hair more so that a decimal text's own
    // binary rounding (0.001 is not exactly 1/1000) never decides the verdict.
    const double unit = DECIMAL_UNIT[graded] * (1 + 1e-9);
    return difference <= unit + std::fabs(e) * FLOAT_SPACING;
}

std::vector<StepCheck> checkSteps(const std::vector<AnsweredMatrix>& answers,
                                  const ViewNormalization& normalization, const ViewSpec& view,
                                  ProjectionKind kind, NormalizationMethod method,
                                  const Acceptance& rule)
{
    // The other method's steps, to recognise its formulas where this one's were asked for;
    // built for the first wrong step.
    ViewNormalization other;
    bool otherBuilt = false;
    const bool textbook = method == NormalizationMethod::Textbook;
    const char* otherName = textbook ? "documented" : "textbook";

    std::vector<StepCheck> checks;
    const std::vector<std::string> titles = reportTitles(normalization);
    for (size_t t = 0; t < titles.size(); ++t) {
        StepCheck check;
        check.title = titles[t];
        const AnsweredMatrix* given = nullptr;
        for (const AnsweredMatrix& a : answers) {
            if (a.title == titles[t]) given = &a;
        }
        if (given == nullptr) {
            checks.push_back(check);
            continue;
        }
        const bool isTotal = t + 1 == titles.size();
        const Matrix4& expected = isTotal ? normalization.total : normalization.steps[t].matrix;
        for (int i = 0; i < 16 && check.wrongElement < 0; ++i) {
            if (!acceptedValue(given->values[i], given->decimals[i], expected.e[i], rule)) {
                check.wrongElement = i;
            }
        }
        if (check.wrongElement < 0) {
            check.verdict = Verdict::Correct;
            checks.push_back(check);
            continue;
        }
        check.verdict = Verdict::Wrong;
        if (!otherBuilt) {
            buildNormalization(view, kind,
                               textbook ? NormalizationMethod::Documented : NormalizationMethod::Textbook,
                               other);
            otherBuilt = true;
        }
        check.given = given->values[check.wrongElement];
        check.expected = expected.e[check.wrongElement];
        const Matrix4* otherMatrix = isTotal ? &other.total
                                     : static_cast<int>(t) < other.stepCount ? &other.steps[t].matrix
                                                                             : nullptr;
        const std::vector<Candidate> candidates =
            isTotal ? totalSlips(normalization, otherMatrix, otherName)
                    : stepSlips(normalization.steps[t], otherMatrix, otherName);
        check.slip = slipOf(*given, expected, candidates, rule);
        checks.push_back(check);
    }
    return checks;
}

std::string checkLine(const StepCheck& step)
{
    const std::string line = step.title + ": ";
    switch (step.verdict) {
    case Verdict::Correct:
        return line + "correct";
    case Verdict::NotAnswered:
        return line + "not answered";
    case Verdict::Wrong:
        break;
    }
    std::string text = line + "wrong at row " + std::to_string(step.wrongElement / 4) +
                       ", column " + std::to_string(step.wrongElement % 4) + ": " +
                       shown(step.given) + " given, " + shown(step.expected) + " expected";
    if (!step.slip.name.empty()) text += "; " + step.slip.sentence;
    return text;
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
    return result;
}

Acceptance acceptanceFromFlags(const std::string& decimals, const std::string& tolerance,
                               std::vector<std::string>& errors)
{
    Acceptance rule;
    if (!decimals.empty()) {
        const std::optional<WrittenNumber> n = readWrittenNumber(decimals);
        if (!n || n->decimals != 0 || !(n->value >= 0) || n->value > MAX_GRADED_DECIMALS) {
            errors.push_back("--decimals: " + quotedText(decimals) + " is not a count of decimals, use 0 to " +
                             std::to_string(MAX_GRADED_DECIMALS) + ", e.g. --decimals 4");
        } else {
            rule.floorDecimals = static_cast<int>(n->value);
        }
    }
    if (!tolerance.empty()) {
        const std::optional<WrittenNumber> n = readWrittenNumber(tolerance);
        if (!n || !(n->value >= 0) || !std::isfinite(n->value)) {
            errors.push_back("--tolerance: " + quotedText(tolerance) +
                             " is not a tolerance, use a number of at least 0, e.g. 0.0000015");
        } else {
            rule.tolerance = n->value;
        }
    }
    if (!decimals.empty() && !tolerance.empty()) {
        errors.push_back("--tolerance: replaces the rule that --decimals sets; give one of them");
    }
    return rule;
}
