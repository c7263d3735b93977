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

// The decimals a value written with decimals is held to: those written, at most
// MAX_GRADED_DECIMALS (more are rounded off first).
int gradedDecimals(int decimals)
{
    return std::clamp(decimals, 0, MAX_GRADED_DECIMALS);
}

// value correctly rounded to graded decimals.
double rounded(double value, int graded)
{
    return std::round(value * DECIMAL_SCALE[graded]) / DECIMAL_SCALE[graded];
}

// value cut to graded decimals, toward zero; a value already on them (up to the hair of
// binary rounding: 0.3 is 0.29999999999999998) stays.
double truncated(double value, int graded)
{
    const double scaled = value * DECIMAL_SCALE[graded];
    const double nearest = std::round(scaled);
    if (std::fabs(scaled - nearest) <= HAIR * std::max(1.0, std::fabs(scaled))) return nearest / DECIMAL_SCALE[graded];
    return std::trunc(scaled) / DECIMAL_SCALE[graded];
}

// Whether given is exact itself, up to the hair of the double steps' own rounding.
bool isExactValue(double given, double exact)
{
    return given == exact || std::fabs(given - exact) <= std::fabs(exact) * HAIR * 1e-3;
}

// Whether given, written with decimals, is within one unit of its last graded decimal of the
// range low .. high, its ends rounded to those decimals, with room for binary rounding.
bool withinOneUnit(double given, int decimals, double low, double high)
{
    const int graded = gradedDecimals(decimals);
    const double unit = 1 / DECIMAL_SCALE[graded];
    // Decimals beyond the graded ones are rounded off first: 0.2962972 is held as 0.296297.
    if (decimals > graded) given = rounded(given, graded);
    const double room = unit * HAIR + std::max(std::fabs(low), std::fabs(high)) * HAIR * 1e-3;
    return given >= rounded(low, graded) - unit - room && given <= rounded(high, graded) + unit + room;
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

ExactMatrix exactOf(const AnsweredMatrix& given)
{
    ExactMatrix m;
    for (int i = 0; i < 16; ++i) m.e[i] = given.values[i];
    return m;
}

// The decimals a student worked to: among the matrices that show decimals, the fewest of
// each one's most, held to the floor and to MAX_GRADED_DECIMALS. A matrix written in whole
// numbers (T1 as 1 0 0 -16) shows none and says nothing of them.
int workingDecimals(const std::vector<const AnsweredMatrix*>& matrices, const Acceptance& rule)
{
    int fewest = MAX_GRADED_DECIMALS;
    for (const AnsweredMatrix* m : matrices) {
        const int most = *std::max_element(m->decimals, m->decimals + 16);
        if (most > 0) fewest = std::min(fewest, most);
    }
    return std::clamp(fewest, rule.floorDecimals, MAX_GRADED_DECIMALS);
}

// m with every element rounded (or cut, when cut) to graded decimals.
ExactMatrix roundedMatrix(const ExactMatrix& m, int graded, bool cut)
{
    ExactMatrix r;
    for (int i = 0; i < 16; ++i) r.e[i] = cut ? truncated(m.e[i], graded) : rounded(m.e[i], graded);
    return r;
}

// The spread that is P alone, as a tolerance judges: the product unrounded.
HandSpread exactSpread(const ExactMatrix& product)
{
    HandSpread spread;
    spread.product = product;
    for (int i = 0; i < 16; ++i) spread.low[i] = spread.high[i] = product.e[i];
    return spread;
}

// The spread of hand work on applied, or under a tolerance the product itself.
HandSpread spreadOf(const std::vector<ExactMatrix>& applied, int decimals, bool tolerance)
{
    return tolerance ? exactSpread(composed(applied)) : handSpread(applied, decimals);
}

// Whether every element of given is right for the exact matrix m or within spread.
bool matchesTotal(const AnsweredMatrix& given, const ExactMatrix& m, const HandSpread& spread,
                  const Acceptance& rule)
{
    for (int i = 0; i < 16; ++i) {
        const double value = given.values[i];
        const int decimals = given.decimals[i];
        if (!acceptedValue(value, decimals, m.e[i], asFloat(m.e[i]), rule) &&
            !withinSpread(value, decimals, spread.low[i], spread.high[i], rule)) {
            return false;
        }
    }
    return true;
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

// The slip of symbol's matrix worked by the other method's formula.
Slip otherMethodSlip(const char* symbol, bool otherIsTextbook)
{
    return otherIsTextbook ? Slip{formatText(_("%s of the textbook method"), symbol),
                                      _("it is the textbook method's matrix; the documented "
                                        "one was asked for")}
                               : Slip{formatText(_("%s of the documented method"), symbol),
                                      _("it is the documented method's matrix; the textbook "
                                        "one was asked for")};
}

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
        return otherMethodSlip(symbol, otherIsTextbook);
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

// The total's work for its slips: each slip is a list of matrices to multiply, formed from
// the key's steps for its exact matrix and from the steps the student's hand work multiplies
// for its spread.
struct TotalWork {
    std::vector<ExactMatrix> key;   // the exact steps as applied, M included
    std::vector<ExactMatrix> hand;  // the steps of the hand work, M included
    int decimals;                   // the student's working decimals
    bool tolerance;                 // under a tolerance: the spread is the product itself
};

// formList(steps, hand) gives the list a student may have multiplied instead, from steps
// (the key's, or with hand the hand work's); makeSlip() names it.
template <class FormList, class MakeSlip>
void considerTotal(SlipSearch& search, const TotalWork& work, FormList formList, MakeSlip makeSlip)
{
    if (search.found) return;
    const ExactMatrix m = composed(formList(work.key, false));
    if (sameMatrix(m, search.expected)) return;
    if (search.every != nullptr) {
        search.every->push_back({m, makeSlip()});
        return;
    }
    const HandSpread spread = spreadOf(formList(work.hand, true), work.decimals, work.tolerance);
    if (matchesTotal(search.given, m, spread, search.rule)) {
        search.slip = makeSlip();
        search.found = true;
    }
}

// The identity with element (k, k) negated: applied last it flips the total's row k, applied
// first its column k.
ExactMatrix signFlip(int k)
{
    ExactMatrix d{};
    for (int i = 0; i < 4; ++i) d.e[5 * i] = i == k ? -1 : 1;
    return d;
}

// The slips of the total, in the order they are tried: the transpose, the other method's
// total, the wrong order, a step left out, R with u and v negated, a row or column's sign.
// otherSteps() gives the other method's steps.
template <class OtherSteps>
void tryTotalSlips(SlipSearch& search, const TotalWork& work, const ExactNormalization& n,
                   OtherSteps otherSteps, bool otherIsTextbook)
{
    using List = std::vector<ExactMatrix>;
    // (An···A1)^T = A1^T···An^T: the transposes, applied the other way round.
    const char* symbol = "total";
    considerTotal(search, work, [](const List& steps, bool) {
        List t;
        for (auto m = steps.rbegin(); m != steps.rend(); ++m) t.push_back(transposed(*m));
        return t;
    }, [&] {
        return Slip{formatText(_("%s transposed"), symbol), _("it is the transpose of the expected matrix")};
    });
    considerTotal(search, work, [&](const List&, bool hand) {
        const ExactNormalization& other = otherSteps();
        List list = appliedMatrices(other);
        if (hand && !work.tolerance) {
            for (int i = 0; i < other.stepCount; ++i) list[static_cast<size_t>(i)] = roundedMatrix(list[static_cast<size_t>(i)], work.decimals, false);
        }
        return list;
    }, [&] {
        return otherMethodSlip(symbol, otherIsTextbook);
    });
    // The steps multiplied first to last, T1·R·...: the order of application reversed.
    considerTotal(search, work, [](const List& steps, bool) { return List(steps.rbegin(), steps.rend()); }, [] {
        return Slip{_("total in the wrong order"),
                    _("it is the product in the wrong order (T1 first on the left)")};
    });
    const size_t count = work.key.size();
    for (size_t left = 0; left < count && count > 1; ++left) {
        auto without = [&](const List& steps, bool) {
            List rest = steps;
            rest.erase(rest.begin() + static_cast<long>(left));
            return rest;
        };
        if (static_cast<int>(left) == n.stepCount) {
            considerTotal(search, work, without, [] {
                return Slip{_("total without M"),
                            _("it is the total without M: M is applied after S though not "
                              "reported, and the total includes it")};
            });
        } else {
            const ExactNormalization::Step& step = n.steps[left];
            considerTotal(search, work, without, [&] {
                return Slip{formatText(_("total without %s"), step.symbol),
                            formatText(_("it is the total without %s (%s): every step belongs "
                                         "in the product"),
                                       step.symbol, bareTitle(step.title).c_str())};
            });
        }
    }
    for (int i = 0; i < n.stepCount; ++i) {
        if (std::string_view(n.steps[i].symbol) != "R") continue;
        considerTotal(search, work, [&](const List& steps, bool) {
            List slipped = steps;
            slipped[static_cast<size_t>(i)] = uvNegated(slipped[static_cast<size_t>(i)]);
            return slipped;
        }, [] {
            return Slip{_("total with u and v negated"),
                        _("it is the total of an R with u and v negated (u = vpn x vup instead "
                          "of vup x vpn)")};
        });
    }
    // A row or a column with the wrong sign, rows and columns counted from 1.
    for (int k = 0; k < 4; ++k) {
        considerTotal(search, work, [&](const List& steps, bool) {
            List flipped = steps;
            flipped.push_back(signFlip(k));
            return flipped;
        }, [&] {
            return Slip{formatText(_("%s row %d sign flipped"), symbol, k + 1),
                        formatText(_("it is the expected matrix with row %d's sign flipped"), k + 1)};
        });
        considerTotal(search, work, [&](const List& steps, bool) {
            List flipped = steps;
            flipped.insert(flipped.begin(), signFlip(k));
            return flipped;
        }, [&] {
            return Slip{formatText(_("%s column %d sign flipped"), symbol, k + 1),
                        formatText(_("it is the expected matrix with column %d's sign flipped"), k + 1)};
        });
    }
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
    // The report's float itself, with whatever decimals write it whole: -1234567.875 for a
    // vrp of 1234567.891, which a float holds as 1234567.875.
    if (given == static_cast<double>(reported)) return true;
    if (rule.tolerance >= 0) {
        return std::fabs(given - exact) <= rule.tolerance ||
               std::fabs(given - static_cast<double>(reported)) <= rule.tolerance;
    }
    // Fewer decimals than the rule asks for: only the exact value itself.
    if (decimals < rule.floorDecimals) return isExactValue(given, exact);
    if (withinOneUnit(given, decimals, exact, exact)) return true;
    // Copied from the report: six decimals or more that round to the float's printed ones.
    const double f = reported;
    return decimals >= MAX_GRADED_DECIMALS &&
           std::fabs(given - f) <= HALF_SIXTH * (1 + HAIR) + std::fabs(f) * HAIR * 1e-3;
}

bool tooFewDecimals(double given, int decimals, double exact, const Acceptance& rule)
{
    if (rule.tolerance >= 0 || decimals >= rule.floorDecimals || !std::isfinite(exact) || isExactValue(given, exact)) {
        return false;
    }
    // The exact value rounded to the decimals written, up to binary rounding.
    const double unit = 1 / DECIMAL_SCALE[gradedDecimals(decimals)];
    return std::fabs(given - rounded(exact, gradedDecimals(decimals))) <= unit * HAIR;
}

HandSpread handSpread(const std::vector<ExactMatrix>& applied, int workingDecimals)
{
    const int n = static_cast<int>(applied.size());
    const int w = gradedDecimals(workingDecimals);
    HandSpread spread = exactSpread(composed(applied));
    for (bool cut : {false, true}) {
        for (int k = 1; k < n; ++k) {
            // The right part Ak···A1 multiplied from A1, the left part An···Ak+1 from An, each
            // partial product rounded or cut; the total itself as it comes.
            ExactMatrix right = applied[0];
            for (int j = 1; j < k; ++j) {
                multiplyExact(applied[static_cast<size_t>(j)], right, right);
                right = roundedMatrix(right, w, cut);
            }
            ExactMatrix left = applied[static_cast<size_t>(n - 1)];
            for (int j = n - 2; j >= k; --j) {
                multiplyExact(left, applied[static_cast<size_t>(j)], left);
                left = roundedMatrix(left, w, cut);
            }
            ExactMatrix total;
            multiplyExact(left, right, total);
            for (int i = 0; i < 16; ++i) {
                spread.low[i] = std::min(spread.low[i], total.e[i]);
                spread.high[i] = std::max(spread.high[i], total.e[i]);
            }
        }
    }
    return spread;
}

bool withinSpread(double given, int decimals, double low, double high, const Acceptance& rule)
{
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(given)) return false;
    if (rule.tolerance >= 0) {
        return (given >= low && given <= high) || std::fabs(given - low) <= rule.tolerance ||
               std::fabs(given - high) <= rule.tolerance;
    }
    if (decimals < rule.floorDecimals) {
        const double room = std::max(std::fabs(low), std::fabs(high)) * HAIR * 1e-3;
        return given >= low - room && given <= high + room;
    }
    return withinOneUnit(given, decimals, low, high);
}

std::vector<StepCheck> checkSteps(const std::vector<AnsweredMatrix>& answers,
                                  const ViewNormalization& normalization, const WrittenView& view,
                                  ProjectionKind kind, NormalizationMethod method,
                                  const Acceptance& rule)
{
    const ExactNormalization exact = buildExactNormalization(view, kind, method);
    // The other method's steps, to recognise its formulas where this one's were asked for;
    // built when a slip search first comes to one.
    ExactNormalization other;
    bool otherBuilt = false;
    const bool textbook = method == NormalizationMethod::Textbook;
    auto otherSteps = [&]() -> const ExactNormalization& {
        if (!otherBuilt) {
            other = buildExactNormalization(view, kind, textbook ? NormalizationMethod::Documented
                                                                 : NormalizationMethod::Textbook);
            otherBuilt = true;
        }
        return other;
    };
    // A student who writes a decimal comma reads the expected values with one.
    bool decimalComma = false;
    for (const AnsweredMatrix& a : answers) {
        for (const std::string& text : a.texts) decimalComma = decimalComma || text.find(',') != std::string::npos;
    }

    std::vector<StepCheck> checks;
    const std::vector<std::string> titles = reportTitles(normalization);
    checks.reserve(titles.size());
    std::vector<const AnsweredMatrix*> givenSteps;
    for (size_t t = 0; t < titles.size(); ++t) {
        StepCheck check;
        check.title = titles[t];
        check.decimalComma = decimalComma;
        const AnsweredMatrix* given = nullptr;
        for (const AnsweredMatrix& a : answers) {
            if (a.title == titles[t]) given = &a;
        }
        const bool isTotal = t + 1 == titles.size();
        if (!isTotal) givenSteps.push_back(given);
        if (given == nullptr) {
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
            const double value = given->values[i];
            const int decimals = given->decimals[i];
            if (!acceptedValue(value, decimals, expected.e[i], reported.e[i], rule)) {
                const bool tooShort = tooFewDecimals(value, decimals, expected.e[i], rule);
                check.wrong.push_back({i, given->texts[i], expected.e[i], tooShort ? rule.floorDecimals : 0});
            }
        }
        // The total worked by hand: the steps it is multiplied from, each given one as written
        // (own) or the key's, rounded to the student's decimals (under a tolerance as it is).
        const bool tolerance = rule.tolerance >= 0;
        int working = 0;
        auto handSteps = [&](bool ownWrongSteps) {
            std::vector<ExactMatrix> list;
            for (size_t k = 0; k < givenSteps.size(); ++k) {
                const AnsweredMatrix* g = givenSteps[k];
                const ExactMatrix& key = exact.steps[k].matrix;
                if (g != nullptr && (ownWrongSteps || checks[k].verdict == Verdict::Correct)) {
                    list.push_back(exactOf(*g));
                } else {
                    list.push_back(tolerance ? key : roundedMatrix(key, working, false));
                }
            }
            if (exact.divisionUnreported) list.push_back(exactDivisionMatrix());
            return list;
        };
        // Whether the student's own steps may carry the total: some given step is wrong, and at
        // most one is, or every wrong one is a named slip and most given steps are right.
        int wrongSteps = 0, namedSlips = 0, rightSteps = 0;
        for (size_t k = 0; isTotal && k < givenSteps.size(); ++k) {
            wrongSteps += checks[k].verdict == Verdict::Wrong;
            namedSlips += checks[k].verdict == Verdict::Wrong && !checks[k].slip.name.empty();
            rightSteps += checks[k].verdict == Verdict::Correct;
        }
        const bool carried = wrongSteps == 1 || (wrongSteps > 1 && namedSlips == wrongSteps && rightSteps > wrongSteps);
        if (isTotal) {
            std::vector<const AnsweredMatrix*> shownMatrices = {given};
            for (const AnsweredMatrix* step : givenSteps) {
                if (step != nullptr) shownMatrices.push_back(step);
            }
            working = workingDecimals(shownMatrices, rule);
        }
        if (isTotal && !check.wrong.empty() && !rule.strictTotal) {
            // The elements that are not within a spread.
            auto outside = [&](const HandSpread& spread) {
                std::vector<WrongElement> left;
                for (const WrongElement& w : check.wrong) {
                    const int i = w.index;
                    if (!withinSpread(given->values[i], given->decimals[i], spread.low[i], spread.high[i], rule)) {
                        left.push_back(w);
                    }
                }
                return left;
            };
            // Under a tolerance the total is right within it of the exact value only.
            if (!tolerance) check.wrong = outside(handSpread(handSteps(false), working));
            if (!check.wrong.empty() && carried) {
                std::vector<WrongElement> neither = outside(spreadOf(handSteps(true), working, tolerance));
                if (neither.empty()) {
                    check.verdict = Verdict::FollowsFromSteps;
                    checks.push_back(std::move(check));
                    continue;
                }
                check.wrong = std::move(neither);
            }
        }
        if (check.wrong.empty()) {
            check.verdict = Verdict::Correct;
            checks.push_back(std::move(check));
            continue;
        }
        check.verdict = Verdict::Wrong;
        SlipSearch search{*given, expected, rule};
        if (isTotal) {
            // The slips are worked from the student's steps, or the right ones when the
            // student's carry nothing.
            const TotalWork work{appliedMatrices(exact), handSteps(carried), working, tolerance};
            tryTotalSlips(search, work, exact, otherSteps, !textbook);
        } else {
            // The other method's matrix for this step, when it has one.
            auto otherMatrix = [&]() -> const ExactMatrix* {
                const ExactNormalization& o = otherSteps();
                return static_cast<int>(t) < o.stepCount ? &o.steps[t].matrix : nullptr;
            };
            tryStepSlips(search, exact.steps[t], otherMatrix, !textbook);
        }
        check.slip = std::move(search.slip);
        checks.push_back(std::move(check));
    }
    return checks;
}

HandSpread keyHandSpread(const WrittenView& view, ProjectionKind kind, NormalizationMethod method,
                         int decimals)
{
    const ExactNormalization exact = buildExactNormalization(view, kind, method);
    std::vector<ExactMatrix> list;
    for (int k = 0; k < exact.stepCount; ++k) {
        list.push_back(roundedMatrix(exact.steps[k].matrix, decimals, false));
    }
    if (exact.divisionUnreported) list.push_back(exactDivisionMatrix());
    return handSpread(list, decimals);
}

std::vector<SlipMatrix> slipMatrices(const WrittenView& view, ProjectionKind kind,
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
    if (isTotal) {
        // The slips' exact products: the key's steps, multiplied as each slip has it.
        const std::vector<ExactMatrix> key = appliedMatrices(exact);
        const TotalWork work{key, key, MAX_GRADED_DECIMALS, true};
        tryTotalSlips(search, work, exact, [&]() -> const ExactNormalization& { return other; },
                      !textbook);
    } else {
        auto otherMatrix = [&]() -> const ExactMatrix* {
            return step < other.stepCount ? &other.steps[step].matrix : nullptr;
        };
        tryStepSlips(search, exact.steps[step], otherMatrix, !textbook);
    }
    return every;
}

std::string shownExpected(double value, bool decimalComma)
{
    if (!std::isfinite(value)) {
        char text[REPORT_VALUE_MAX];
        return std::string(text, static_cast<size_t>(formatReportValue(asFloat(value), text)));
    }
    // A value that prints as zero prints without a sign, as in the reports.
    if (std::fabs(value) < HALF_SIXTH) value = 0;
    std::string text = formatText("%.6f", value);
    if (decimalComma) std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string withDecimalsAsked(const std::string& text, const WrongElement& wrong)
{
    if (wrong.decimalsAsked <= 0) return text;
    return formatText(P_("%s; write at least %d decimal", "%s; write at least %d decimals", wrong.decimalsAsked),
                      text.c_str(), wrong.decimalsAsked);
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
                          shownExpected(first.expected, step.decimalComma).c_str());
        text = withDecimalsAsked(text, first);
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
                         const ViewNormalization& normalization, const WrittenView& view,
                         ProjectionKind kind, NormalizationMethod method, const Acceptance& rule)
{
    CheckResult result{checkSteps(answers, normalization, view, kind, method, rule), {}, true};
    for (const StepCheck& step : result.steps) {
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
        // One number, so a lone comma can only be a decimal comma: "0,01" is 0.01.
        std::string pointed = tolerance;
        if (std::count(pointed.begin(), pointed.end(), ',') == 1 &&
            pointed.find('.') == std::string::npos) {
            pointed[pointed.find(',')] = '.';
        }
        const std::optional<WrittenNumber> n = readWrittenNumber(pointed);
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
