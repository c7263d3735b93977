#include "answers.h"

#include "quote.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// What separates the numbers of a row: spacing, list punctuation and brackets; one look-up
// per byte, as every byte of an answers file passes here.
struct SeparatorTable {
    bool separates[256] = {};
    SeparatorTable()
    {
        for (unsigned char c : std::string_view(" \t\r,;[](){}")) separates[c] = true;
    }
};
const SeparatorTable SEPARATORS;

bool isSeparator(char c)
{
    return SEPARATORS.separates[static_cast<unsigned char>(c)];
}

// The fields of line into out, which is cleared first (and reused from line to line).
void fields(std::string_view line, std::vector<std::string_view>& out)
{
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !isSeparator(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
}

// Whether text is word in any letter case.
bool sameWord(std::string_view text, std::string_view word)
{
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (lowered(text[i]) != word[i]) return false;
    }
    return true;
}

// The title as a key that ignores how it was typed: no spacing, no "=", ASCII letters in
// lower case, and the "ó" of "Transformación" (UTF-8 C3 B3, or C3 93 for "Ó") as "o".
std::string titleKey(std::string_view title)
{
    std::string out;
    for (size_t i = 0; i < title.size(); ++i) {
        const char c = title[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '=') continue;
        if (c == '\xC3' && i + 1 < title.size() && (title[i + 1] == '\xB3' || title[i + 1] == '\x93')) {
            out += 'o';
            ++i;
            continue;
        }
        out += lowered(c);
    }
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

bool isBanner(const std::vector<std::string_view>& f)
{
    if (f.size() != 1) return false;
    for (char c : f[0]) {
        if (c != '*') return false;
    }
    return true;
}

// Whether the line has a comma between two digits, as in a decimal comma "0,5".
bool hasDecimalComma(std::string_view line)
{
    for (size_t i = 1; i + 1 < line.size(); ++i) {
        if (line[i] == ',' && isDigit(line[i - 1]) && isDigit(line[i + 1])) return true;
    }
    return false;
}

// The value of a token already known to be a decimal or scientific number without a '+'.
double decimalValue(std::string_view token)
{
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    double value = 0;
    std::from_chars(token.data(), token.data() + token.size(), value);
    return value;
#else
    // The C locale's strtod: view-steps never changes the locale, so the point is '.'.
    return std::strtod(std::string(token).c_str(), nullptr);
#endif
}

// The titles as a list for messages: "Paso 1 T, Paso 2 R, ..., Transformacion Total".
std::string titleList(const std::vector<std::string>& titles)
{
    std::string list;
    for (const std::string& t : titles) list += (list.empty() ? "" : ", ") + bareTitle(t);
    return list;
}

// Why a title is not one of titles: another kind or method's step, or no step at all.
std::string unknownTitleMessage(std::string_view written, const std::vector<std::string>& titles)
{
    static const char* const EVERY_STEP[] = {"Paso 1 T  = ", "Paso 2 R  = ", "Paso 3 T  = ",
                                             "Paso 3 Sh = ", "Paso 4 Sh = ", "Paso 4 T  = ",
                                             "Paso 4 S  = ", "Paso 5 S  = ", "Paso 6 M  = "};
    const std::string key = titleKey(written);
    for (const char* title : EVERY_STEP) {
        if (titleKey(title) == key) {
            return "unknown title " + quotedText(written) + ", not a step of this kind and method (" +
                   titleList(titles) + ")";
        }
    }
    return "unknown title " + quotedText(written) + "; the titles of this kind and method are " +
           titleList(titles);
}

}  // namespace

std::optional<WrittenNumber> readWrittenNumber(std::string_view token)
{
    std::string_view rest = token;
    const bool negative = !rest.empty() && rest.front() == '-';
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
    const bool nan = !rest.empty() && lowered(rest[0]) == 'n' && sameWord(rest, "nan");
    if (nan || (!rest.empty() && lowered(rest[0]) == 'i' &&
                (sameWord(rest, "inf") || sameWord(rest, "infinity")))) {
        const double special = nan ? std::numeric_limits<double>::quiet_NaN()
                                   : std::numeric_limits<double>::infinity();
        return WrittenNumber{negative ? -special : special, 0};
    }
    // digits [. digits] or . digits, then an optional exponent; the digits also gathered
    // into an integer while they fit, for the exact fast path below.
    size_t i = 0;
    size_t integerDigits = 0, fractionDigits = 0;
    uint64_t digits = 0;
    int gathered = 0;
    auto gather = [&](char c) {
        if (gathered < 19) digits = 10 * digits + static_cast<uint64_t>(c - '0');
        if (gathered > 0 || c != '0') ++gathered;  // leading zeros cost nothing
    };
    while (i < rest.size() && isDigit(rest[i])) gather(rest[i++]), ++integerDigits;
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        while (i < rest.size() && isDigit(rest[i])) gather(rest[i++]), ++fractionDigits;
    }
    if (integerDigits + fractionDigits == 0) return std::nullopt;
    long exponent = 0;
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < rest.size() && rest[i] == '-';
        if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
        const size_t start = i;
        while (i < rest.size() && isDigit(rest[i])) {
            if (exponent < 100000) exponent = 10 * exponent + (rest[i] - '0');
            ++i;
        }
        if (i == start) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != rest.size()) return std::nullopt;
    const long decimals = static_cast<long>(fractionDigits) - exponent;
    const int graded = decimals < 0 ? 0 : decimals > 1000 ? 1000 : static_cast<int>(decimals);
    // The common case, at most 15 digits scaled by at most 10^22: both the digits and the
    // power of ten are exact doubles, so one correctly rounded division or product gives
    // the nearest double, as the full reader would.
    constexpr double EXACT_POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (gathered <= 15 && decimals >= -22 && decimals <= 22) {
        const double mantissa = static_cast<double>(digits);
        const double value = decimals >= 0 ? mantissa / EXACT_POWERS[decimals]
                                           : mantissa * EXACT_POWERS[-decimals];
        return WrittenNumber{negative ? -value : value, graded};
    }
    const std::string_view number = negative ? token.substr(token.size() - rest.size() - 1) : rest;
    return WrittenNumber{decimalValue(number), graded};
}

std::vector<std::string> reportTitles(const ViewNormalization& normalization)
{
    std::vector<std::string> titles;
    for (int i = 0; i < normalization.stepCount; ++i) {
        titles.push_back(normalization.steps[i].title);
    }
    titles.push_back("Transformacion Total ");
    return titles;
}

std::string bareTitle(const std::string& title)
{
    std::string bare = title;
    while (!bare.empty() && (bare.back() == ' ' || bare.back() == '=')) bare.pop_back();
    return bare;
}

AnswerReading parseAnswers(std::string_view text, const std::string& name,
                           const std::vector<std::string>& titles)
{
    AnswerReading reading;
    auto error = [&](int line, const std::string& message) {
        reading.errors.push_back(name + ":" + std::to_string(line) + ": " + message);
    };
    AnsweredMatrix* current = nullptr;
    int rows = 0;
    bool afterUnknownTitle = false;
    std::vector<int> firstLine(titles.size(), 0);
    auto finishMatrix = [&]() {
        if (current != nullptr && rows < 4) {
            error(current->line, quotedText(current->title) + " has " + std::to_string(rows) +
                                     (rows == 1 ? " row" : " rows") + ", a matrix has 4");
        }
        current = nullptr;
    };

    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
        text.remove_prefix(BYTE_ORDER_MARK.size());
    }
    std::vector<std::string> keys;
    for (const std::string& title : titles) keys.push_back(titleKey(title));
    std::vector<std::string_view> f;
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        line = trimmed(line.substr(0, line.find('#')));
        fields(line, f);
        if (f.empty() || isBanner(f)) continue;

        // A line is numbers if its first field reads as one; otherwise it is a title.
        const std::optional<WrittenNumber> firstNumber = readWrittenNumber(f[0]);
        if (!firstNumber) {
            finishMatrix();
            const std::string key = titleKey(line);
            size_t found = titles.size();
            for (size_t t = 0; t < titles.size(); ++t) {
                if (keys[t] == key) found = t;
            }
            afterUnknownTitle = found == titles.size();
            if (afterUnknownTitle) {
                error(lineNumber, unknownTitleMessage(line, titles));
                continue;
            }
            if (firstLine[found] != 0) {
                error(lineNumber, quotedText(titles[found]) + " given again (first on line " +
                                      std::to_string(firstLine[found]) + ")");
                afterUnknownTitle = true;  // its rows need no errors of their own
                continue;
            }
            firstLine[found] = lineNumber;
            reading.answers.push_back({titles[found], lineNumber, {}, {}});
            current = &reading.answers.back();
            rows = 0;
            continue;
        }
        if (current == nullptr) {
            // Numbers after a rejected title are that title's rows: one error is enough.
            if (!afterUnknownTitle) error(lineNumber, "numbers before any title");
            continue;
        }
        if (rows == 4) {
            error(lineNumber, "a fifth row for " + quotedText(current->title));
            continue;
        }
        if (f.size() != 4) {
            error(lineNumber, "a row takes 4 numbers, found " + std::to_string(f.size()) +
                                  (hasDecimalComma(line) ? "; decimals take a point: 0.5, not 0,5"
                                                         : ""));
        }
        for (size_t i = 0; i < f.size() && i < 4; ++i) {
            if (std::optional<WrittenNumber> v = i == 0 ? firstNumber : readWrittenNumber(f[i])) {
                current->values[4 * rows + static_cast<int>(i)] = v->value;
                current->decimals[4 * rows + static_cast<int>(i)] = v->decimals;
            } else {
                error(lineNumber, quotedText(f[i]) + " is not a number");
            }
        }
        ++rows;
    }
    finishMatrix();
    return reading;
}
