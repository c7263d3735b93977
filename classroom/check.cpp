#include "check.h"

#include "i18n.h"
#include "quote.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <cmath>

namespace {

// The decimals a value written with decimals is held to: those written, at most
// MAX_GRADED_DECIMALS (more are rounded off first).
int gradedDecimals(int decimals)
{
    return std::clamp(decimals, 0, MAX_GRADED_DECIMALS);
}

// The value rule's "the exact value rounded to floor decimals": given is exact rounded to
// them, half away from zero or, at an exact tie, half to even (a student's other way).
bool isShortRounding(DecimalUnits given, DecimalUnits exact, int floor)
{
    return given == roundedTo(exact, floor) || given == roundedTo(exact, floor, Rounding::HalfEven);
}

// Whether given, written with decimals, is within one unit of its last graded decimal of the
// range low .. high, its ends rounded to those decimals.
bool withinOneUnit(DecimalUnits given, int decimals, DecimalUnits low, DecimalUnits high)
{
    const int graded = gradedDecimals(decimals);
    const DecimalUnits unit = decimalUnit(graded);
    // Decimals beyond the graded ones are rounded off first: 0.2962972 is held as 0.296297.
    if (decimals > graded) given = roundedTo(given, graded);
    const DecimalUnits lowRounded = roundedTo(low, graded);
    const DecimalUnits highRounded = high == low ? lowRounded : roundedTo(high, graded);
    return given >= lowRounded - unit && given <= highRounded + unit;
}

// The spread rule in decimals: given, written with decimals, is right for hand work that
// spans low .. high (see withinSpread).
bool withinSpreadUnits(DecimalUnits given, int decimals, DecimalUnits low, DecimalUnits high,
                       const Acceptance& rule)
{
    // Fewer decimals than the floor: a value of low .. high rounded to the floor (half away
    // from zero or to even) or cut to it, as a total is brought to it by hand, its zeros left
    // off.
    if (decimals < rule.floorDecimals) {
        const int floor = rule.floorDecimals;
        const DecimalUnits from = std::min({roundedTo(low, floor), roundedTo(low, floor, Rounding::HalfEven),
                                            roundedTo(low, floor, Rounding::Cut)});
        const DecimalUnits to = std::max({roundedTo(high, floor), roundedTo(high, floor, Rounding::HalfEven),
                                          roundedTo(high, floor, Rounding::Cut)});
        return given >= from && given <= to;
    }
    return withinOneUnit(given, decimals, low, high);
}

// A total's element against the one range of what is right: the exact value's own and the
// spread's joined (exact finite).
bool withinJoinedSpread(double given, int decimals, double exact, const HandSpread& spread, int i,
                        const Acceptance& rule)
{
    if (!std::isfinite(given) || !std::isfinite(exact) || !spread.finite[i]) return false;
    if (rule.tolerance >= 0) return withinSpread(given, decimals, spread.low[i], spread.high[i], rule);
    const DecimalUnits x = decimalOf(exact);
    return withinSpreadUnits(decimalOf(given), decimals, std::min(x, spread.lowUnits[i]),
                             std::max(x, spread.highUnits[i]), rule);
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

// A given matrix beside the exact one it answers: what the working decimals are read from.
struct ShownMatrix {
    const AnsweredMatrix* given;
    const ExactMatrix* exact;
};

// The decimals a student worked to: among the matrices, the fewest of each one's most over
// the values the student had to round, held to the floor and to MAX_GRADED_DECIMALS. A value
// that is exact as written (1, 0, -28.2, -1/6) was not rounded and says nothing of them; nor
// does a matrix written in such values alone (T1 as 1 0 0 -16).
int workingDecimals(const std::vector<ShownMatrix>& matrices, const Acceptance& rule)
{
    int fewest = MAX_GRADED_DECIMALS;
    for (const ShownMatrix& m : matrices) {
        int most = 0;
        for (int i = 0; i < 16; ++i) {
            const double value = m.given->values[i], exact = m.exact->e[i];
            const bool asWritten = value == exact || (std::isfinite(value) && std::isfinite(exact) &&
                                                      decimalOf(value) == decimalOf(exact));
            if (!asWritten) most = std::max(most, m.given->decimals[i]);
        }
        if (most > 0) fewest = std::min(fewest, most);
    }
    return std::clamp(fewest, rule.floorDecimals, MAX_GRADED_DECIMALS);
}

// x rounded as a decimal to graded decimals (or cut, when cut); a non-finite x as it is.
double roundedValue(double x, int graded, bool cut)
{
    if (!std::isfinite(x)) return x;
    return doubleOf(roundedTo(decimalOf(x), graded, cut ? Rounding::Cut : Rounding::HalfAway));
}

// m with every element rounded (or cut, when cut) to graded decimals.
ExactMatrix roundedMatrix(const ExactMatrix& m, int graded, bool cut)
{
    ExactMatrix r;
    for (int i = 0; i < 16; ++i) r.e[i] = roundedValue(m.e[i], graded, cut);
    return r;
}

// The spread that is P alone, as a tolerance judges: the product unrounded.
HandSpread exactSpread(const ExactMatrix& product)
{
    HandSpread spread;
    spread.product = product;
    for (int i = 0; i < 16; ++i) {
        spread.low[i] = spread.high[i] = product.e[i];
        spread.finite[i] = std::isfinite(product.e[i]);
        spread.lowUnits[i] = spread.highUnits[i] = decimalOf(product.e[i]);
    }
    return spread;
}

// A matrix of decimals in units of 10^-places, as the spread of hand work multiplies them.
struct DecimalMatrix {
    DecimalUnits e[16];
};

// The places a hand's work is held at: 6 when every element of applied has at most 6
// decimals, as students and the rounded key write them, so that its products fit 64 bits;
// DECIMAL_PLACES otherwise.
constexpr int SHORT_PLACES = 6;

DecimalMatrix decimalMatrix(const ExactMatrix& m, int places)
{
    DecimalMatrix d;
    for (int i = 0; i < 16; ++i) d.e[i] = rescaled(decimalOf(m.e[i]), DECIMAL_PLACES, places, places, Rounding::HalfAway);
    return d;
}

// Whether every element of m has at most SHORT_PLACES decimals.
bool shortDecimals(const ExactMatrix& m)
{
    const DecimalUnits unit = decimalUnit(SHORT_PLACES);
    for (double e : m.e) {
        if (decimalOf(e) % unit != 0) return false;
    }
    return true;
}

// The largest magnitude of m's elements, roughly, in units.
double largest(const DecimalMatrix& m)
{
    DecimalUnits most = 0;
    for (DecimalUnits e : m.e) most = std::max(most, e < 0 ? -e : e);
    return static_cast<double>(most);
}

// out = a * b, both in units of 10^-places, each element's sum of products exact and then
// rounded to decimals by rounding, in units of 10^-to; tie set when an element lay exactly
// halfway. False, out unset, when the sums could leave the 128 bits of a decimal.
bool multiplyDecimal(const DecimalMatrix& a, const DecimalMatrix& b, int places, int decimals, int to,
                     Rounding rounding, DecimalMatrix& out, bool& tie)
{
    const double mostA = largest(a), mostB = largest(b);
    if (mostA * mostB > 1e37) return false;
    // Below 2^30 units (magnitudes below about 1000 at 6 places) the products and their sums
    // fit 64 bits, many times faster.
    const bool narrow = mostA < 0x1p30 && mostB < 0x1p30;
    DecimalMatrix product;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            DecimalUnits sum = 0;
            if (narrow) {
                long long narrowSum = 0;
                for (int k = 0; k < 4; ++k) {
                    narrowSum += static_cast<long long>(a.e[4 * i + k]) * static_cast<long long>(b.e[4 * k + j]);
                }
                sum = narrowSum;
            } else {
                for (int k = 0; k < 4; ++k) {
                    if (a.e[4 * i + k] != 0) sum += a.e[4 * i + k] * b.e[4 * k + j];
                }
            }
            // Most elements of the steps are 0 or whole: their sums need no rounding.
            if (sum == 0) {
                product.e[4 * i + j] = 0;
                continue;
            }
            bool halfway = false;
            product.e[4 * i + j] = rescaled(sum, 2 * places, decimals, to, rounding, &halfway);
            tie = tie || halfway;
        }
    }
    out = product;
    return true;
}

// The spread of hand work on applied worked to w decimals (see handSpread), element by
// element as the verdicts ask for it. Element (r, c) of a split's total is row r of its left
// part times column c of its right part, and row r of a left part is row r of the one before
// it times the next step (a column of a right part likewise), so one element needs four
// values of each partial product, not sixteen: a slip that a total does not match is
// refused at its first element outside, with the rest never worked. Every element is the
// one handSpread gives; where the sums are not shown beforehand to stay far within 128 bits
// (and every partial product within 64), handSpread itself answers.
class ElementSpread {
public:
    // product is composed(applied).
    ElementSpread(const std::vector<ExactMatrix>& applied, const ExactMatrix& product, int workingDecimals)
        : product_(product), n_(applied.size()), w_(gradedDecimals(workingDecimals))
    {
        for (const ExactMatrix& m : applied) {
            for (double e : m.e) finiteSteps_ = finiteSteps_ && std::isfinite(e);
        }
        if (!finiteSteps_ || n_ < 2) return;
        bounded_ = n_ <= MAX_APPLIED && takeDecimals(applied) && boundedSums();
        if (!bounded_) whole_ = handSpread(applied, workingDecimals);
    }

    // Element i's least and most total, P's own value among them, and whether P's is finite.
    void range(int i, DecimalUnits& low, DecimalUnits& high, bool& finite)
    {
        finite = std::isfinite(product_.e[i]);
        if (!finiteSteps_ || n_ < 2) {
            low = high = decimalOf(product_.e[i]);
            return;
        }
        if (!bounded_) {
            low = whole_.lowUnits[i];
            high = whole_.highUnits[i];
            finite = whole_.finite[i];
            return;
        }
        low = high = decimalOf(product_.e[i]);
        const int r = i / 4, c = i % 4;
        for (Rounding rounding : {Rounding::HalfAway, Rounding::Cut, Rounding::HalfEven}) {
            // Half to even differs from half away only after a tie on this row or column.
            if (rounding == Rounding::HalfEven && !rowTie_[r] && !columnTie_[c]) break;
            const int way = static_cast<int>(rounding);
            workRow(way, r, rounding);
            workColumn(way, c, rounding);
            for (size_t k = 1; k < n_; ++k) {
                bool unused = false;
                const DecimalUnits total = roundedSum(rows_[way][r][k], columns_[way][c][k], totalDecimals_,
                                                      DECIMAL_PLACES, Rounding::HalfAway, unused);
                low = std::min(low, total);
                high = std::max(high, total);
            }
        }
    }

private:
    // The most matrices a list is worked for element by element: the steps, M and a slip's
    // sign flip.
    static constexpr size_t MAX_APPLIED = ViewNormalization::MAX_STEPS + 2;
    // The largest magnitude held in 64 bits here, in units.
    static constexpr long long WIDE = 1LL << 62;

    // a_ = applied as decimals at SHORT_PLACES when every element has at most as many (the
    // division exact), at DECIMAL_PLACES otherwise, as handSpread holds them; false when
    // some element is beyond 64 bits there, for handSpread to work.
    bool takeDecimals(const std::vector<ExactMatrix>& applied)
    {
        constexpr long long SHORT_UNIT = 1000000;  // 10^(DECIMAL_PLACES - SHORT_PLACES)
        bool allShort = true;
        for (size_t j = 0; j < n_; ++j) {
            for (int i = 0; i < 16; ++i) {
                // Most elements of the steps are 0.
                if (applied[j].e[i] == 0) {
                    a_[j][i] = 0;
                    continue;
                }
                const DecimalUnits units = decimalOf(applied[j].e[i]);
                if (!(units > -WIDE && units < WIDE)) return false;
                a_[j][i] = static_cast<long long>(units);
                allShort = allShort && a_[j][i] % SHORT_UNIT == 0;
            }
        }
        places_ = allShort ? SHORT_PLACES : DECIMAL_PLACES;
        totalDecimals_ = std::min(2 * places_, DECIMAL_PLACES);
        if (allShort) {
            for (size_t j = 0; j < n_; ++j) {
                for (long long& e : a_[j]) e /= SHORT_UNIT;
            }
        }
        return true;
    }

    // Whether every sum of every procedure stays below 10^35 in magnitude, a hundredth of
    // the bound at which multiplyDecimal gives up, and every partial product's elements
    // below 10^18: each is at most four products of the largest elements of its factors,
    // plus one unit of w.
    bool boundedSums() const
    {
        constexpr double LIMIT = 1e35, PART_LIMIT = 1e18;
        const double scale = std::pow(10.0, places_), unit = std::pow(10.0, places_ - w_);
        double most[MAX_APPLIED], left[MAX_APPLIED], right[MAX_APPLIED];
        for (size_t j = 0; j < n_; ++j) {
            most[j] = 0;
            for (long long e : a_[j]) most[j] = std::max(most[j], std::fabs(static_cast<double>(e)));
        }
        left[n_ - 1] = most[n_ - 1];
        for (size_t k = n_ - 1; k-- > 1;) {
            if (!(left[k + 1] * most[k] <= LIMIT)) return false;
            left[k] = 4 * left[k + 1] * most[k] / scale + unit;
            if (!(left[k] <= PART_LIMIT)) return false;
        }
        right[1] = most[0];
        for (size_t k = 1; k + 1 < n_; ++k) {
            if (!(most[k] * right[k] <= LIMIT)) return false;
            right[k + 1] = 4 * most[k] * right[k] / scale + unit;
            if (!(right[k + 1] <= PART_LIMIT)) return false;
        }
        for (size_t k = 1; k < n_; ++k) {
            if (!(left[k] * right[k] <= LIMIT)) return false;
        }
        return true;
    }

    // x · y (four values each), exact, then rounded to decimals by rounding, in units of
    // 10^-to; tie set when it lay exactly halfway. A zero sum stays zero, as in
    // multiplyDecimal.
    DecimalUnits roundedSum(const long long* x, const long long* y, int decimals, int to, Rounding rounding,
                            bool& tie) const
    {
        DecimalUnits sum = 0;
        for (int m = 0; m < 4; ++m) sum += static_cast<DecimalUnits>(x[m]) * static_cast<DecimalUnits>(y[m]);
        if (sum == 0) return 0;
        bool halfway = false;
        const int from = 2 * places_;
        const DecimalUnits rounded = sum > -WIDE && sum < WIDE && from - decimals <= 18
                                         ? rescaledNarrow(static_cast<long long>(sum), from, decimals, to, rounding, &halfway)
                                         : rescaled(sum, from, decimals, to, rounding, &halfway);
        tie = tie || halfway;
        return rounded;
    }

    // Row r of every left part An···Ak+1 (k from n - 1 down to 1), multiplied from An, each
    // value rounded by rounding.
    void workRow(int way, int r, Rounding rounding)
    {
        if (rowDone_[way][r]) return;
        rowDone_[way][r] = true;
        for (int m = 0; m < 4; ++m) rows_[way][r][n_ - 1][m] = a_[n_ - 1][4 * r + m];
        bool tie = false;
        for (size_t k = n_ - 1; k-- > 1;) {
            for (int j = 0; j < 4; ++j) {
                const long long column[4] = {a_[k][j], a_[k][4 + j], a_[k][8 + j], a_[k][12 + j]};
                rows_[way][r][k][j] =
                    static_cast<long long>(roundedSum(rows_[way][r][k + 1], column, w_, places_, rounding, tie));
            }
        }
        if (rounding == Rounding::HalfAway) rowTie_[r] = tie;
    }

    // Column c of every right part Ak···A1 (k from 1 to n - 1), multiplied from A1, each
    // value rounded by rounding.
    void workColumn(int way, int c, Rounding rounding)
    {
        if (columnDone_[way][c]) return;
        columnDone_[way][c] = true;
        for (int m = 0; m < 4; ++m) columns_[way][c][1][m] = a_[0][4 * m + c];
        bool tie = false;
        for (size_t k = 1; k + 1 < n_; ++k) {
            for (int j = 0; j < 4; ++j) {
                columns_[way][c][k + 1][j] =
                    static_cast<long long>(roundedSum(&a_[k][4 * j], columns_[way][c][k], w_, places_, rounding, tie));
            }
        }
        if (rounding == Rounding::HalfAway) columnTie_[c] = tie;
    }

    ExactMatrix product_;  // P, as handSpread has it
    size_t n_;
    int w_;
    bool finiteSteps_ = true;
    bool bounded_ = false;  // the sums bounded beforehand: the elements worked one by one
    int places_ = DECIMAL_PLACES, totalDecimals_ = DECIMAL_PLACES;
    long long a_[MAX_APPLIED][16];  // the matrices in units of 10^-places_
    HandSpread whole_;              // handSpread's answer, where the sums are not bounded
    // By way of rounding (Rounding's order), row or column, split k: four values, in units
    // of 10^-places_.
    long long rows_[3][4][MAX_APPLIED][4];
    long long columns_[3][4][MAX_APPLIED][4];
    bool rowDone_[3][4] = {}, columnDone_[3][4] = {};
    bool rowTie_[4] = {}, columnTie_[4] = {};
};

// A range sure to hold every total of hand work on applied worked to w decimals (see
// handSpread), P among them: P, the product in double, widened by what rounding each
// partial product can move a total (one unit of w at each, carried through the factors
// after it: a row times a factor grows by at most the factor's largest sum of a column's
// magnitudes, a factor times a column by its largest sum of a row's), and by a margin far
// beyond the double's and the decimals' own error. A value outside it is outside the
// spread, which then need not be worked.
class HandBound {
public:
    // product is composed(applied).
    HandBound(const std::vector<ExactMatrix>& applied, const ExactMatrix& product, int workingDecimals)
        : product_(product)
    {
        const size_t n = applied.size();
        if (n < 2 || n > MOST) return;
        double columns[MOST] = {}, rows[MOST] = {}, errorLeft[MOST] = {}, left[MOST] = {}, errorRight[MOST] = {},
               right[MOST] = {};
        double growth = 4;  // how far any error of the inputs can grow: the product of the factors' sums
        for (size_t j = 0; j < n; ++j) {
            for (int r = 0; r < 4; ++r) {
                double row = 0, column = 0;
                for (int c = 0; c < 4; ++c) {
                    row += std::fabs(applied[j].e[4 * r + c]);
                    column += std::fabs(applied[j].e[4 * c + r]);
                }
                rows[j] = std::max(rows[j], row);
                columns[j] = std::max(columns[j], column);
            }
            growth *= std::max({rows[j], columns[j], 1.0});
        }
        const double unit = std::pow(10.0, -gradedDecimals(workingDecimals));
        // The left parts An···Ak+1 and the right parts Ak···A1: a bound of each exact one's
        // elements (An's are within its largest row sum, A1's within its largest column sum)
        // and how far the rounded one may be from it.
        left[n - 1] = rows[n - 1];
        for (size_t k = n - 1; k-- > 1;) {
            left[k] = left[k + 1] * columns[k];
            errorLeft[k] = errorLeft[k + 1] * columns[k] + unit;
        }
        right[1] = columns[0];
        for (size_t k = 1; k + 1 < n; ++k) {
            right[k + 1] = rows[k] * right[k];
            errorRight[k + 1] = rows[k] * errorRight[k] + unit;
        }
        double worst = 0;
        for (size_t k = 1; k < n; ++k) {
            const double total = 4 * (errorLeft[k] * right[k] + left[k] * errorRight[k] + errorLeft[k] * errorRight[k]);
            worst = std::max(worst, total + 1e-12);
        }
        reach_ = (worst + 1e-10 * (1 + growth)) * (1 + 1e-6) + 1e-11;
        known_ = std::isfinite(reach_) && reach_ < 1e12;
    }

    // Element i's outer range as decimals, false when none is known (a value not finite or
    // beyond 10^15).
    bool range(int i, DecimalUnits& low, DecimalUnits& high) const
    {
        const double p = product_.e[i];
        if (!known_ || !(std::fabs(p) < 1e15)) return false;
        const double margin = reach_ + 1e-9 * std::fabs(p);
        low = decimalOf(p - margin);
        high = decimalOf(p + margin);
        return true;
    }

private:
    static constexpr size_t MOST = 16;  // the most factors bounded
    const ExactMatrix& product_;
    double reach_ = 0;
    bool known_ = false;
};

// What a total's elements are judged against beside their exact values: the spread of hand
// work on applied to the working decimals, or under a tolerance the product itself; worked
// only when an element first asks for it.
class TotalSpread {
public:
    TotalSpread(std::vector<ExactMatrix> applied, int decimals, bool tolerance)
        : applied_(std::move(applied)), decimals_(decimals), tolerance_(tolerance)
    {
    }

    // Whether given, written with decimals, is within the one range of what is right for
    // element i, whose exact value is exact (see withinJoinedSpread).
    bool within(double given, int decimals, double exact, int i, const Acceptance& rule)
    {
        if (!std::isfinite(given) || !std::isfinite(exact)) return false;
        if (tolerance_) {
            if (!product_) product_ = exactSpread(composed(applied_));
            return withinJoinedSpread(given, decimals, exact, *product_, i, rule);
        }
        if (!bound_) {
            handProduct_ = composed(applied_);
            bound_.emplace(applied_, handProduct_, decimals_);
        }
        const DecimalUnits x = decimalOf(exact), g = decimalOf(given);
        DecimalUnits low = 0, high = 0;
        if (bound_->range(i, low, high) &&
            !withinSpreadUnits(g, decimals, std::min(x, low), std::max(x, high), rule)) {
            return false;
        }
        if (!hand_) hand_.emplace(applied_, handProduct_, decimals_);
        bool finite = false;
        hand_->range(i, low, high, finite);
        if (!finite) return false;
        return withinSpreadUnits(g, decimals, std::min(x, low), std::max(x, high), rule);
    }

private:
    std::vector<ExactMatrix> applied_;
    int decimals_;
    bool tolerance_;
    std::optional<HandSpread> product_;
    ExactMatrix handProduct_{};
    std::optional<HandBound> bound_;
    std::optional<ElementSpread> hand_;
};

// Whether every element of given is right for the exact matrix m or within spread.
bool matchesTotal(const AnsweredMatrix& given, const ExactMatrix& m, TotalSpread& spread,
                  const Acceptance& rule)
{
    for (int i = 0; i < 16; ++i) {
        const double value = given.values[i];
        const int decimals = given.decimals[i];
        if (!acceptedValue(value, decimals, m.e[i], asFloat(m.e[i]), rule) &&
            !spread.within(value, decimals, m.e[i], i, rule)) {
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

// The slips of a step, in the order they are tried; view is the view's numbers as written.
template <class OtherMatrix>
void tryStepSlips(SlipSearch& search, const ExactNormalization::Step& step, OtherMatrix otherMatrix,
                  bool otherIsTextbook, const WrittenView& view)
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
        search.consider([&] { return unnormalizedRotation(view); }, [] {
            return Slip{_("R not normalized"),
                        _("its rows are not unit vectors: divide u, v and n each by its length")};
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
    TotalSpread spread(formList(work.hand, true), work.decimals, work.tolerance);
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
    // The printed steps alone in that order: M, applied though not printed, left out too.
    if (n.divisionUnreported) {
        considerTotal(search, work, [](const List& steps, bool) { return List(steps.rbegin() + 1, steps.rend()); }, [] {
            return Slip{_("total in the wrong order without M"),
                        _("it is the product of the printed steps in the wrong order (T1 first on "
                          "the left), without M")};
        });
    }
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
    if (!std::isfinite(given)) return false;
    // The exact value itself, as a student writes the 0s, 1s and whole numbers of most steps, is
    // right under either rule.
    if (given == exact) return true;
    // The report's float itself, with whatever decimals write it whole: -1234567.875 for a
    // vrp of 1234567.891, which a float holds as 1234567.875.
    if (given == static_cast<double>(reported)) return true;
    if (rule.tolerance >= 0) {
        return std::fabs(given - exact) <= rule.tolerance ||
               std::fabs(given - static_cast<double>(reported)) <= rule.tolerance;
    }
    const DecimalUnits g = decimalOf(given), x = decimalOf(exact);
    if (g == x) return true;
    // Fewer decimals than the rule asks for: the exact value rounded to the floor, its zeros
    // left off.
    if (decimals < rule.floorDecimals) return isShortRounding(g, x, rule.floorDecimals);
    if (withinOneUnit(g, decimals, x, x)) return true;
    // Copied from the report: six decimals or more that round to the float's printed ones.
    const DecimalUnits f = decimalOf(static_cast<double>(reported));
    const DecimalUnits off = g > f ? g - f : f - g;
    return decimals >= MAX_GRADED_DECIMALS && 2 * off <= decimalUnit(MAX_GRADED_DECIMALS);
}

bool tooFewDecimals(double given, int decimals, double exact, const Acceptance& rule)
{
    if (rule.tolerance >= 0 || decimals >= rule.floorDecimals || !std::isfinite(exact) || !std::isfinite(given)) {
        return false;
    }
    const DecimalUnits g = decimalOf(given), x = decimalOf(exact);
    if (g == x || isShortRounding(g, x, rule.floorDecimals)) return false;
    // The exact value rounded to the decimals written.
    return isShortRounding(g, x, gradedDecimals(decimals));
}

HandSpread handSpread(const std::vector<ExactMatrix>& applied, int workingDecimals)
{
    const size_t n = applied.size();
    const int w = gradedDecimals(workingDecimals);
    // P, the product unrounded, as the double steps give it (its decimals far past the
    // graded ones), and every procedure beside it.
    HandSpread spread = exactSpread(composed(applied));
    bool allShort = true;
    for (const ExactMatrix& m : applied) {
        for (double e : m.e) {
            if (!std::isfinite(e)) return spread;
        }
        allShort = allShort && shortDecimals(m);
    }
    const int places = allShort ? SHORT_PLACES : DECIMAL_PLACES;
    // The total of two parts at 2 * places decimals, held to DECIMAL_PLACES.
    const int totalDecimals = std::min(2 * places, DECIMAL_PLACES);
    std::vector<DecimalMatrix> a;
    for (const ExactMatrix& m : applied) a.push_back(decimalMatrix(m, places));
    // For each split k the right part Ak···A1 multiplied from A1, the left part An···Ak+1
    // from An, each partial product rounded half away from zero, cut, or rounded half to
    // even (only where some value lay on a tie: elsewhere the same); the total as it comes.
    bool fits = true, tieSeen = false;
    for (Rounding rounding : {Rounding::HalfAway, Rounding::Cut, Rounding::HalfEven}) {
        if (rounding == Rounding::HalfEven && !tieSeen) break;
        for (size_t k = 1; k < n && fits; ++k) {
            bool halfway = false, unused = false;
            DecimalMatrix right = a[0];
            for (size_t j = 1; j < k && fits; ++j) {
                fits = multiplyDecimal(a[j], right, places, w, places, rounding, right, halfway);
            }
            DecimalMatrix left = a[n - 1];
            for (size_t j = n - 1; j-- > k && fits;) {
                fits = multiplyDecimal(left, a[j], places, w, places, rounding, left, halfway);
            }
            DecimalMatrix total;
            fits = fits && multiplyDecimal(left, right, places, totalDecimals, DECIMAL_PLACES,
                                           Rounding::HalfAway, total, unused);
            if (!fits) break;
            if (rounding == Rounding::HalfAway) tieSeen = tieSeen || halfway;
            for (int i = 0; i < 16; ++i) {
                spread.lowUnits[i] = std::min(spread.lowUnits[i], total.e[i]);
                spread.highUnits[i] = std::max(spread.highUnits[i], total.e[i]);
            }
        }
    }
    if (!fits) return exactSpread(spread.product);
    for (int i = 0; i < 16; ++i) {
        spread.low[i] = doubleOf(spread.lowUnits[i]);
        spread.high[i] = doubleOf(spread.highUnits[i]);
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
    return withinSpreadUnits(decimalOf(given), decimals, decimalOf(low), decimalOf(high), rule);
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
            std::vector<ShownMatrix> shownMatrices = {{given, &exact.total}};
            for (size_t k = 0; k < givenSteps.size(); ++k) {
                if (givenSteps[k] != nullptr) shownMatrices.push_back({givenSteps[k], &exact.steps[k].matrix});
            }
            working = workingDecimals(shownMatrices, rule);
        }
        if (isTotal && !check.wrong.empty() && !rule.strictTotal) {
            // The elements that are not within a spread.
            auto outside = [&](TotalSpread&& spread) {
                std::vector<WrongElement> left;
                for (const WrongElement& w : check.wrong) {
                    const int i = w.index;
                    if (!spread.within(given->values[i], given->decimals[i], expected.e[i], i, rule)) {
                        left.push_back(w);
                    }
                }
                return left;
            };
            // Under a tolerance the total is right within it of the exact value only.
            if (!tolerance) check.wrong = outside(TotalSpread(handSteps(false), working, false));
            if (!check.wrong.empty() && carried) {
                std::vector<WrongElement> neither = outside(TotalSpread(handSteps(true), working, tolerance));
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
            tryStepSlips(search, exact.steps[t], otherMatrix, !textbook, view);
        }
        check.slip = std::move(search.slip);
        // A named slip says what went wrong; the decimals are not what it lacks.
        if (!check.slip.name.empty()) {
            for (WrongElement& w : check.wrong) w.decimalsAsked = 0;
        }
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
        tryStepSlips(search, exact.steps[step], otherMatrix, !textbook, view);
    }
    return every;
}

std::string shownExpected(double value, bool decimalComma)
{
    if (!std::isfinite(value)) {
        char text[REPORT_VALUE_MAX];
        return std::string(text, static_cast<size_t>(formatReportValue(asFloat(value), text)));
    }
    // Rounded as a decimal; a value that rounds to zero prints without a sign, as in the
    // reports.
    std::string text = roundedText(value, MAX_GRADED_DECIMALS);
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
    if (!step.problem.empty()) text = formatText(_("%s: could not be read: %s"), title, step.problem.c_str());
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

bool isGivenDivision(const AnsweredMatrix& extra, const ViewNormalization& normalization)
{
    return extra.title.empty() && normalization.divisionUnreported && titledAsDivision(extra);
}

std::string givenDivisionLine(const AnsweredMatrix& extra)
{
    std::string text = formatText(_("%s (line %d): M, given with the exercise, not graded"),
                                  printableText(extra.written).c_str(), extra.line);
    if (!extra.problem.empty()) return text;
    const ExactMatrix m = exactDivisionMatrix();
    for (int i = 0; i < 16; ++i) {
        if (extra.values[i] == m.e[i]) continue;
        return formatText(_("%s; at %s M has %s, %s given"), text.c_str(), elementPlace(i).c_str(),
                          std::to_string(static_cast<int>(m.e[i])).c_str(),
                          shown(extra.texts[i]).c_str());
    }
    return text;
}

CheckResult checkAnswers(const std::vector<AnsweredMatrix>& answers,
                         const ViewNormalization& normalization, const WrittenView& view,
                         ProjectionKind kind, NormalizationMethod method, const Acceptance& rule)
{
    // A step with a row that cannot be read is set aside, unreadable; the others checked.
    std::vector<AnsweredMatrix> readable;
    std::vector<const AnsweredMatrix*> setAside;
    for (const AnsweredMatrix& a : answers) {
        if (a.problem.empty() || a.title.empty()) {
            readable.push_back(a);
        } else {
            setAside.push_back(&a);
        }
    }
    CheckResult result{checkSteps(readable, normalization, view, kind, method, rule), {}, true};
    for (StepCheck& step : result.steps) {
        for (const AnsweredMatrix* a : setAside) {
            if (a->title == step.title) step.problem = a->problem;
        }
    }
    for (const StepCheck& step : result.steps) {
        result.lines.push_back(checkLine(step));
        result.allCorrect = result.allCorrect && step.verdict == Verdict::Correct && step.problem.empty();
    }
    for (const AnsweredMatrix& a : answers) {
        if (a.title.empty()) {
            result.lines.push_back(isGivenDivision(a, normalization) ? givenDivisionLine(a) : extraLine(a));
        }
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

std::string keyProblem(const ViewSpec& view, const ViewNormalization& normalization, NormalizationMethod method)
{
    bool finite = true;
    for (int k = 0; k < normalization.stepCount; ++k) {
        for (float e : normalization.steps[k].matrix.e) finite = finite && std::isfinite(e);
    }
    for (float e : normalization.total.e) finite = finite && std::isfinite(e);
    if (finite) return "";
    if (method == NormalizationMethod::Documented && view.vrp.z == 0.0f) {
        return _("the documented method cannot compute this view: its shear divides by vrp.z, "
                 "which is 0; --method textbook computes it");
    }
    return _("this view's steps are not all finite numbers: no answer can be checked against them");
}
