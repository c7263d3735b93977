#include "answers.h"

#include "i18n.h"
#include "quote.h"
#include "roster.h"
#include "text_encoding.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The decimals a fraction counts as: the most a value is ever held to, as its quotient is
// exact to far more.
constexpr int FRACTION_DECIMALS = 6;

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
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end) {
        while (p < end && isSeparator(*p)) ++p;
        const char* const start = p;
        while (p < end && !isSeparator(*p)) ++p;
        if (p > start) out.emplace_back(start, static_cast<size_t>(p - start));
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

// The title as a key that ignores how it was typed: its ASCII letters and digits alone, the
// letters in lower case, and the "ó" of "Transformación" (UTF-8 C3 B3, or C3 93 for "Ó") as
// "o"; spacing, punctuation ("=", ":", ".", "-") and any other byte dropped, so that a
// combining accent (the decomposed "ó" is "o" and CC 81) leaves its letter alone.
std::string titleKey(std::string_view title)
{
    // Written in place, as the key is never longer than the title.
    std::string out(title.size(), '\0');
    size_t length = 0;
    for (size_t i = 0; i < title.size(); ++i) {
        const char c = lowered(title[i]);
        if (c == '\xC3' && i + 1 < title.size() && (title[i + 1] == '\xB3' || title[i + 1] == '\x93')) {
            out[length++] = 'o';
            ++i;
            continue;
        }
        if (isDigit(c) || (c >= 'a' && c <= 'z')) out[length++] = c;
    }
    out.resize(length);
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

// The value of a token already known to be a decimal or scientific number without a '+',
// correctly rounded as strtod rounds it, by fast_float, which never reads the locale nor
// allocates; outOfRange set when it is beyond double's range either way (fast_float gives
// the infinity, or 0 though a digit of the significand is not).
double decimalValue(std::string_view token, bool& outOfRange)
{
    double value = 0;
    fast_float::from_chars(token.data(), token.data() + token.size(), value);
    outOfRange = std::isinf(value) ||
                 (value == 0 && token.find_first_of("123456789") < token.find_first_of("eE"));
    return value;
}

// The most errors an answers file's reading says; the rest are counted.
constexpr size_t MAX_ERRORS = 20;

// Whether a line that is no title reads as a row with a number mistyped: no "=", and at
// least two of its fields numbers ("O 1 0 x", not "Step 2 R").
bool looksLikeRow(std::string_view line, const std::vector<std::string_view>& f)
{
    if (line.find('=') != std::string_view::npos) return false;
    int numbers = 0;
    for (std::string_view field : f) numbers += readAnswerNumber(field).has_value();
    return numbers >= 2;
}

// The titles as a list for messages: "Paso 1 T, Paso 2 R, ..., Transformacion Total".
std::string titleList(const std::vector<std::string>& titles)
{
    std::string list;
    for (const std::string& t : titles) list += (list.empty() ? "" : ", ") + bareTitle(t);
    return list;
}

// Why a title is not one of titles: it is no step title at all.
std::string unknownTitleMessage(std::string_view written, const std::vector<std::string>& titles)
{
    return formatText(_("unknown title %s; the titles of this kind and method are %s"),
                      quotedText(written).c_str(), titleList(titles).c_str());
}

// Whether a line that is no title reads as prose (a name, a note) rather than as a title
// mistyped: it has no "=" and its key starts with no word a title starts with.
bool looksLikeProse(std::string_view line, std::string_view key)
{
    if (line.find('=') != std::string_view::npos) return false;
    for (std::string_view start : {"paso", "step", "transf", "total"}) {
        if (key.substr(0, start.size()) == start) return false;
    }
    return true;
}

// The letters of a step title's key after "paso" and its number ("paso5s" -> "s"); nothing
// when the key is not "paso", digits and the rest.
std::optional<std::string_view> stepLetters(std::string_view key)
{
    if (key.substr(0, 4) != "paso") return std::nullopt;
    size_t i = 4;
    while (i < key.size() && isDigit(key[i])) ++i;
    if (i == 4) return std::nullopt;
    return key.substr(i);
}

// The keys a title is also written as, and for a step the letters that name it: "paso1t"
// and "paso1t1" for "Paso 1 T" (the steps' own names T1, T2, and Tpar and Spar of the
// parallel kind), "total" and "matriztotal" for the total.
struct TitleKeys {
    std::vector<std::string> keys;
    std::vector<std::string> letters;
};

std::vector<TitleKeys> titleKeys(const std::vector<std::string>& titles)
{
    std::vector<TitleKeys> out(titles.size());
    const bool parallel = titles.size() > 2 && titleKey(titles[2]) == "paso3sh";
    int translations = 0;
    for (size_t t = 0; t < titles.size(); ++t) {
        const std::string key = titleKey(titles[t]);
        out[t].keys.push_back(key);
        const std::optional<std::string_view> letters = stepLetters(key);
        if (!letters) {
            if (t + 1 == titles.size()) out[t].keys.insert(out[t].keys.end(), {"total", "matriztotal"});
            continue;
        }
        const std::string own(*letters);
        const std::string number = key.substr(0, key.size() - own.size());  // "paso1"
        out[t].letters.push_back(own);
        std::vector<std::string> named;
        if (own == "t") {
            named.push_back("t" + std::to_string(++translations));
            if (parallel && translations == 2) named.push_back("tpar");
        }
        if (own == "s" && parallel) named.push_back("spar");
        for (const std::string& n : named) {
            out[t].letters.push_back(n);
            out[t].keys.push_back(number + n);
        }
    }
    return out;
}

// titleKeys(titles), kept for the next file read with the same titles, as a class's files
// mostly are.
const std::vector<TitleKeys>& sharedTitleKeys(const std::vector<std::string>& titles)
{
    thread_local std::vector<std::string> lastTitles;
    thread_local std::vector<TitleKeys> lastKeys;
    if (lastTitles != titles) {
        lastKeys = titleKeys(titles);
        lastTitles = titles;
    }
    return lastKeys;
}

// Spaces and the minus as editors write them, in UTF-8: U+00A0, U+2009 and U+202F read as a
// space, U+2212 as '-'.
struct Substitute {
    std::string_view bytes;
    char plain;
};
constexpr Substitute TYPOGRAPHY[] = {{"\xC2\xA0", ' '}, {"\xE2\x80\x89", ' '},
                                     {"\xE2\x80\xAF", ' '}, {"\xE2\x88\x92", '-'}};

// line with TYPOGRAPHY's characters made plain, in out; line itself when it has none.
std::string_view plainLine(std::string_view line, std::string& out)
{
    size_t i = 0;
    // Eight bytes at a time while none has its high bit set.
    for (uint64_t eight = 0; i + 8 <= line.size(); i += 8) {
        std::memcpy(&eight, line.data() + i, 8);
        if (eight & 0x8080808080808080u) break;
    }
    while (i < line.size() && static_cast<unsigned char>(line[i]) < 0x80) ++i;
    if (i == line.size()) return line;
    out.assign(line.substr(0, i));
    while (i < line.size()) {
        bool replaced = false;
        for (const Substitute& s : TYPOGRAPHY) {
            if (line.substr(i, s.bytes.size()) == s.bytes) {
                out += s.plain;
                i += s.bytes.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += line[i++];
    }
    return out;
}

bool isCommaBetweenDigits(std::string_view text, size_t i)
{
    return text[i] == ',' && i > 0 && i + 1 < text.size() && isDigit(text[i - 1]) && isDigit(text[i + 1]);
}

// The numbers' texts of a row, into out, which holds the row's fields as they come. In a row apart by spaces, tabs or semicolons (more
// than one field without the commas), a comma between two digits is a decimal comma and
// stays in its text, other commas separate; a row apart by commas alone is a list. Returns
// the text of a field with more than one decimal comma ("0,5,0"), which is ambiguous;
// empty otherwise.
std::string rowFields(std::string_view line, std::vector<std::string_view>& out)
{
    if (line.find(',') == std::string_view::npos) return "";
    bool decimalComma = false;
    for (size_t i = 0; i < line.size() && !decimalComma; ++i) decimalComma = isCommaBetweenDigits(line, i);
    if (!decimalComma) return "";
    // The fields apart by anything but a comma.
    std::vector<std::string_view> wide;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i]) && line[i] != ',') ++i;
        const size_t start = i;
        while (i < line.size() && !(isSeparator(line[i]) && line[i] != ',')) ++i;
        if (i > start) wide.push_back(line.substr(start, i - start));
    }
    if (wide.size() < 2) return "";
    out.clear();
    for (std::string_view field : wide) {
        // Split at the commas that are not between digits.
        size_t from = 0;
        int decimals = 0;
        for (size_t k = 0; k <= field.size(); ++k) {
            if (k < field.size() && isCommaBetweenDigits(field, k)) ++decimals;
            if (k == field.size() || (field[k] == ',' && !isCommaBetweenDigits(field, k))) {
                if (k > from) out.push_back(field.substr(from, k - from));
                if (decimals > 1) return std::string(field.substr(from, k - from));
                decimals = 0;
                from = k + 1;
            }
        }
    }
    return "";
}

// A row's number text, a decimal comma read as a point; rowHasComma false when the row has
// no comma at all, so that none is looked for.
std::optional<WrittenNumber> readRowNumber(std::string_view text, bool rowHasComma)
{
    const size_t comma = rowHasComma ? text.find(',') : std::string_view::npos;
    if (comma == std::string_view::npos) return readAnswerNumber(text);
    std::string pointed(text);
    pointed[comma] = '.';
    return readAnswerNumber(pointed);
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
    uint64_t digits = 0;
    int gathered = 0;  // from the first digit other than 0: leading zeros cost nothing
    // Digits from rest[i] on, gathered; how many.
    auto gatherDigits = [&]() {
        const size_t first = i;
        if (gathered == 0) {
            while (i < rest.size() && rest[i] == '0') ++i;
        }
        for (; i < rest.size(); ++i, ++gathered) {
            const unsigned digit = static_cast<unsigned char>(rest[i]) - unsigned{'0'};
            if (digit > 9) break;
            if (gathered < 19) digits = 10 * digits + digit;
        }
        return i - first;
    };
    const size_t integerDigits = gatherDigits();
    size_t fractionDigits = 0;
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        fractionDigits = gatherDigits();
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
    static constexpr double EXACT_POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Beyond float's range: its largest finite value, or a non-zero value below its
    // smallest, as the view reader has it.
    auto ranged = [](double value, bool outOfRange) {
        const double magnitude = std::fabs(value);
        // 0x1.ffffffp127 lies halfway between float's largest value and 2^128: from there
        // on a value rounds to infinity.
        return outOfRange || magnitude >= 0x1.ffffffp127 ||
               (magnitude != 0 && static_cast<float>(magnitude) == 0.0f);
    };
    if (gathered <= 15 && decimals >= -22 && decimals <= 22) {
        const double mantissa = static_cast<double>(digits);
        const double value = decimals >= 0 ? mantissa / EXACT_POWERS[decimals]
                                           : mantissa * EXACT_POWERS[-decimals];
        return WrittenNumber{negative ? -value : value, graded, ranged(value, false)};
    }
    const std::string_view number = negative ? token.substr(token.size() - rest.size() - 1) : rest;
    bool outOfRange = false;
    const double value = decimalValue(number, outOfRange);
    return WrittenNumber{value, graded, ranged(value, outOfRange)};
}

std::optional<WrittenNumber> readAnswerNumber(std::string_view token)
{
    // A number's few bytes looked through in place, not by a library call.
    size_t slash = 0;
    while (slash < token.size() && token[slash] != '/') ++slash;
    if (slash == token.size()) return readWrittenNumber(token);
    const std::string_view below = token.substr(slash + 1);
    if (below.empty() || below.front() == '-' || below.front() == '+') return std::nullopt;
    const std::optional<WrittenNumber> numerator = readWrittenNumber(token.substr(0, slash));
    const std::optional<WrittenNumber> denominator = readWrittenNumber(below);
    if (!numerator || !denominator || !std::isfinite(numerator->value) ||
        !std::isfinite(denominator->value) || denominator->value == 0) {
        return std::nullopt;
    }
    const double value = numerator->value / denominator->value;
    const bool outOfRange = numerator->outOfRange || denominator->outOfRange ||
                            std::fabs(value) >= 0x1.ffffffp127 ||
                            (value != 0 && static_cast<float>(std::fabs(value)) == 0.0f);
    return WrittenNumber{value, FRACTION_DECIMALS, outOfRange};
}

bool titledAsDivision(const AnsweredMatrix& matrix)
{
    const std::string key = titleKey(matrix.written);  // the letters are a view into it
    const std::optional<std::string_view> letters = stepLetters(key);
    return letters && *letters == "m";
}

std::vector<std::string> reportTitles(const ViewNormalization& normalization)
{
    std::vector<std::string> titles;
    titles.reserve(static_cast<size_t>(normalization.stepCount) + 1);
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

namespace {

// What to say of an answers file in an encoding other than UTF-8.
std::string encodingText(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16: return _("this file is UTF-16 text; save it as UTF-8 text");
    case TextEncoding::Utf32: return _("this file is UTF-32 text; save it as UTF-8 text");
    case TextEncoding::Windows1252:
        return _("this file is not UTF-8 text (Windows-1252, perhaps, which Notepad calls ANSI); "
                 "save it as UTF-8 text");
    default: return _("this file is not UTF-8 text, and its encoding is unknown; save it as UTF-8 text");
    }
}

}  // namespace

AnswerReading parseAnswers(std::string_view text, const std::string& name,
                           const std::vector<std::string>& titles)
{
    AnswerReading reading;
    // Text without a NUL byte and without UTF-16's byte-order mark is neither UTF-16 nor
    // UTF-32 nor NUL-bearing binary: its encoding is only guessed if it does not read.
    const bool nul = text.find('\0') != std::string_view::npos;
    if (nul || text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
        const TextEncoding encoding = textEncoding(text);
        if (encoding == TextEncoding::Utf16 || encoding == TextEncoding::Utf32 ||
            (encoding == TextEncoding::Unknown && nul)) {
            reading.errors.push_back(name + ": " + encodingText(encoding));
            reading.fileErrors = 1;
            return reading;
        }
    }
    const std::string_view whole = text;
    size_t unsaid = 0;  // errors past MAX_ERRORS
    auto say = [&](const std::string& text) {
        if (reading.errors.size() < MAX_ERRORS) {
            reading.errors.push_back(text);
        } else {
            ++unsaid;
        }
    };
    auto error = [&](int line, const std::string& message) {
        say(name + ":" + std::to_string(line) + ": " + message);
        ++reading.fileErrors;
    };
    // Every matrix as read, with its title's step: an index into titles when the title is
    // one of them, NOT_YET when it is a "Paso N ..." title matched by its letters at the end.
    constexpr size_t NOT_YET = static_cast<size_t>(-1);
    std::vector<AnsweredMatrix> read;
    read.reserve(titles.size());
    std::vector<size_t> stepOf;
    stepOf.reserve(titles.size());
    std::vector<std::string> lettersOf;
    lettersOf.reserve(titles.size());
    int rows = 0;
    bool inMatrix = false;
    bool afterUnknownTitle = false;
    std::vector<int> firstLine(titles.size(), 0);
    // A row of the current matrix that cannot be read: an error of that matrix alone, which
    // costs its step and no other. Its problem is the first such line, every error of it.
    int problemLine = 0;
    auto numberError = [&](int line, const std::string& message) {
        const std::string text = name + ":" + std::to_string(line) + ": " + message;
        say(text);
        AnsweredMatrix& m = read.back();
        if (m.problem.empty()) {
            m.problem = text;
            problemLine = line;
        } else if (problemLine == line) {
            m.problem += "; " + message;
        }
    };
    auto finishMatrix = [&]() {
        if (inMatrix && rows < 4) {
            const AnsweredMatrix& m = read.back();
            const int line = m.line;
            numberError(line, formatText(P_("%s has %d row, a matrix has 4", "%s has %d rows, a matrix has 4",
                                            static_cast<unsigned long>(rows)),
                                         quotedText(stepOf.back() == NOT_YET ? m.written : titles[stepOf.back()]).c_str(),
                                         rows));
        }
        inMatrix = false;
    };

    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
        text.remove_prefix(BYTE_ORDER_MARK.size());
    }
    const std::vector<TitleKeys>& keys = sharedTitleKeys(titles);
    // The row in line, whose fields f are split at separators, into the current matrix: a
    // row that cannot be read (a number that is none, too few or too many) is its matrix's
    // problem, named with the row as written.
    // first is f[0] as readAnswerNumber reads it.
    auto readRow = [&](std::string_view line, std::vector<std::string_view>& f, int lineNumber,
                       const std::optional<WrittenNumber>& first) {
        AnsweredMatrix& current = read.back();
        const bool rowHasComma = line.find(',') != std::string_view::npos;
        const std::string ambiguous = rowHasComma ? rowFields(line, f) : "";
        if (!ambiguous.empty()) {
            numberError(lineNumber, formatText(_("the commas of %s are ambiguous: write a decimal with a "
                                                 "point (0.5) and put spaces between the numbers"),
                                               quotedText(ambiguous).c_str()));
            ++rows;
            return;
        }
        if (f.size() != 4) {
            const std::string count =
                hasDecimalComma(line) ? formatText(_("a row takes 4 numbers, found %d; the commas between "
                                                     "digits are ambiguous here: write decimals with a "
                                                     "point (0.5) or put spaces between the numbers"),
                                                   static_cast<int>(f.size()))
                                      : formatText(_("a row takes 4 numbers, found %d"), static_cast<int>(f.size()));
            numberError(lineNumber, formatText(_("%s, in the row %s"), count.c_str(), quotedText(line).c_str()));
        }
        for (size_t i = 0; i < f.size() && i < 4; ++i) {
            const std::optional<WrittenNumber> v = i == 0 && !rowHasComma ? first : readRowNumber(f[i], rowHasComma);
            if (!v) {
                numberError(lineNumber, formatText(_("%s is not a number"), quotedText(f[i]).c_str()));
            } else if (v->outOfRange) {
                numberError(lineNumber, formatText(_("%s is out of the float range (magnitudes from "
                                                     "1.4e-45 to 3.4e38)"),
                                                   quotedText(f[i]).c_str()));
            } else {
                const int at = 4 * rows + static_cast<int>(i);
                current.values[at] = v->value;
                current.decimals[at] = v->decimals;
                current.texts[at] = std::string(f[i]);
            }
        }
        ++rows;
    };
    std::vector<std::string_view> f;
    std::string plain;
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        line = trimmed(plainLine(line.substr(0, line.find('#')), plain));
        // The reports' banners, a third of their bytes, pass without being split.
        if (!line.empty() && line[0] == '*' && line.find_first_not_of('*') == std::string_view::npos) {
            continue;
        }
        fields(line, f);
        if (f.empty() || isBanner(f)) continue;

        // A line is numbers if its first field reads as one; otherwise it is a title.
        const std::optional<WrittenNumber> first = readAnswerNumber(f[0]);
        if (!first) {
            const std::string key = titleKey(line);
            size_t found = titles.size();
            for (size_t t = 0; t < titles.size(); ++t) {
                for (const std::string& k : keys[t].keys) found = k == key ? t : found;
            }
            const std::optional<std::string_view> stepLetter = stepLetters(key);
            // Where a row is due, a line that is no title and holds a number is a row whose
            // first number is mistyped ("O 1 0 -1", "O 1 0 x"): each field that is not a
            // number is named.
            if (found == titles.size() && !stepLetter && inMatrix && rows < 4 && looksLikeRow(line, f)) {
                readRow(line, f, lineNumber, first);
                continue;
            }
            finishMatrix();
            afterUnknownTitle = found == titles.size() && !stepLetter;
            if (afterUnknownTitle) {
                // Prose before any matrix, a name or a note, is meant as a comment: skipped.
                if (read.empty() && reading.errors.empty() && looksLikeProse(line, key)) {
                    reading.notes.push_back(name + ":" + std::to_string(lineNumber) + ": " +
                                            formatText(_("skipped %s, a line of text before the first title"),
                                                       quotedText(line).c_str()));
                    afterUnknownTitle = false;
                    continue;
                }
                error(lineNumber, unknownTitleMessage(line, titles));
                continue;
            }
            if (found < titles.size() && firstLine[found] != 0) {
                error(lineNumber, formatText(_("%s given again (first on line %d)"),
                                             quotedText(titles[found]).c_str(), firstLine[found]));
                afterUnknownTitle = true;  // its rows need no errors of their own
                continue;
            }
            if (found < titles.size()) firstLine[found] = lineNumber;
            AnsweredMatrix& m = read.emplace_back();
            m.written = bareTitle(std::string(line));
            m.renumbered = false;
            m.line = lineNumber;
            stepOf.push_back(found < titles.size() ? found : NOT_YET);
            lettersOf.emplace_back(stepLetter.value_or(""));
            inMatrix = true;
            rows = 0;
            continue;
        }
        if (!inMatrix) {
            // Numbers after a rejected title are that title's rows: one error is enough.
            if (!afterUnknownTitle) error(lineNumber, _("numbers before any title"));
            continue;
        }
        if (rows == 4) {
            const AnsweredMatrix& current = read.back();
            const std::string& currentTitle = stepOf.back() == NOT_YET ? current.written : titles[stepOf.back()];
            numberError(lineNumber, formatText(_("a fifth row for %s"), quotedText(currentTitle).c_str()));
            continue;
        }
        readRow(line, f, lineNumber, first);
    }
    finishMatrix();
    if (unsaid > 0) {
        reading.errors.push_back(name + ": " + formatText(P_("and %zu more error", "and %zu more errors", unsaid), unsaid));
    }

    // A renumbered title answers the step its letters name, when they name one step only
    // and no other matrix answers it; otherwise it is no step of the exercise.
    std::vector<bool> taken(titles.size(), false);
    for (size_t s : stepOf) {
        if (s != NOT_YET) taken[s] = true;
    }
    for (size_t i = 0; i < read.size(); ++i) {
        if (stepOf[i] != NOT_YET) {
            read[i].title = titles[stepOf[i]];
            continue;
        }
        size_t match = titles.size();
        int matches = 0;
        for (size_t t = 0; t + 1 < titles.size(); ++t) {
            const std::vector<std::string>& named = keys[t].letters;
            if (!lettersOf[i].empty() && std::find(named.begin(), named.end(), lettersOf[i]) != named.end()) {
                match = t;
                ++matches;
            }
        }
        if (matches == 1 && !taken[match]) {
            taken[match] = true;
            read[i].title = titles[match];
            read[i].renumbered = true;
        }
    }
    reading.answers = std::move(read);
    // Bytes that are not UTF-8 and do not read: a file saved in another encoding, said once
    // rather than as the garbage its titles become.
    if (!reading.errors.empty() && !wellFormedUtf8(text)) {
        reading.errors = {name + ": " + encodingText(textEncoding(whole))};
        reading.fileErrors = 1;
        for (AnsweredMatrix& m : reading.answers) m.problem.clear();
    }
    return reading;
}
