#include "viewfile.h"

#include "i18n.h"
#include "quote.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fast_float/fast_float.h>

namespace {

struct KeyInfo {
    const char* name;
    int arity;
};
const KeyInfo KEYS[KEY_COUNT] = {{"vrp", 3},    {"vpn", 3},   {"vup", 3},  {"prp", 3},
                                 {"window", 4}, {"front", 1}, {"back", 1}, {"kind", 1},
                                 {"method", 1}};

// At most this many errors are listed; a file with more is not a view file gone slightly
// wrong, and a screenful tells the reader as much.
constexpr size_t MAX_ERRORS = 50;

// The fields of line apart by spaces and tabs into fields, which is cleared first (and reused
// from line to line).
void splitFields(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
}

}  // namespace

// Edit cost between a and b: insertion, deletion and substitution cost 2, a swap of two
// neighbouring letters 1 (the commonest slip at the keyboard, "vpr" for "vrp").
int slipCost(std::string_view a, std::string_view b)
{
    const size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(2 * i);
    for (size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(2 * j);
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            int best = std::min(d[i - 1][j] + 2, d[i][j - 1] + 2);
            best = std::min(best, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 2));
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                best = std::min(best, d[i - 2][j - 2] + 1);
            }
            d[i][j] = best;
        }
    }
    return d[n][m];
}

namespace {

std::string listOf(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // TRANSLATORS: the last two of a list of view-file keys, "vrp, vpn and window".
        text = i == 0 ? names[i] : i + 1 == names.size()
                                       ? formatText(_("%s and %s"), text.c_str(), names[i].c_str())
                                       : text + ", " + names[i];
    }
    return text;
}

// Why the text cannot be a view file, or empty: NUL bytes and control characters
// other than tab, carriage return, form feed and line feed mean binary data.
std::string binaryProblem(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') ||
            byte == 0x7f) {
            return formatText(_("a binary file, not a view file (byte 0x%02x at offset %zu)"),
                              static_cast<unsigned>(byte), i);
        }
    }
    return "";
}


#ifndef VIEWS_READ_WITH_STRTOF

// The whole token as a float rounded once, to the nearest, as the C library's strtof rounds
// it, by fast_float's from_chars, which never reads the locale nor allocates. It takes the
// syntax of std::from_chars and, like it, neither hex nor a leading plus; it gives no error
// for a number beyond the float range (the infinity, or zero), which is told apart here.
NumberProblem readFloat(std::string_view token, float& value)
{
    const char* first = token.data();
    const char* last = token.data() + token.size();
    const fast_float::from_chars_result r = fast_float::from_chars(first, last, value);
    if (token.empty() || r.ec != std::errc() || r.ptr != last) {
        return NumberProblem::NotANumber;
    }
    // "inf", "infinity" and "nan" (each with an n) read as themselves; parseNumber turns
    // them away.
    if (token.find_first_of("nN") != std::string_view::npos) return NumberProblem::None;
    // Out of range: too large for a float, or so small it rounds to 0 though a digit of
    // the significand is not.
    const bool vanished =
        value == 0.0f && token.find_first_of("123456789") < token.find_first_of("eE");
    return std::isinf(value) || vanished ? NumberProblem::OutOfRange : NumberProblem::None;
}

// A token readFloat took, rounded once to the nearest double.
double readDouble(std::string_view token)
{
    double value = 0;
    fast_float::from_chars(token.data(), token.data() + token.size(), value);
    return value;
}

#else

// Whether token is what from_chars reads in its general format: a minus sign at most,
// digits with at most one point (at least one digit), and an exponent with digits.
bool isDecimalNumber(std::string_view token)
{
    size_t i = token.size() > 0 && token[0] == '-' ? 1 : 0;
    size_t digits = 0;
    bool point = false;
    for (; i < token.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(token[i]))) {
            ++digits;
        } else if (token[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i]))) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) return false;
    }
    return i == token.size();
}

// Whether token names an infinity or a NaN as from_chars reads them: inf, infinity, nan,
// nan(chars), in any case, after a minus sign at most.
bool isNonFiniteName(std::string_view token)
{
    if (!token.empty() && token[0] == '-') token.remove_prefix(1);
    std::string lower(token);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "inf" || lower == "infinity" || lower == "nan" ||
           (lower.size() > 4 && lower.compare(0, 4, "nan(") == 0 && lower.back() == ')');
}

// The C library's reading, which the one above matches for every token (the tests build
// this one too): the syntax checked here, then strtof, which also rounds the decimal
// straight to the nearest float. The program never sets LC_NUMERIC, so the point is ".".
NumberProblem readFloat(std::string_view token, float& value)
{
    if (isNonFiniteName(token)) {
        value = NAN;
        return NumberProblem::None;
    }
    if (!isDecimalNumber(token)) {
        return NumberProblem::NotANumber;
    }
    const std::string text(token);
    value = std::strtof(text.c_str(), nullptr);
    // Out of range as from_chars has it: too large for a float, or so small it rounds to 0.
    const bool nonZeroDigit = text.find_first_of("123456789") < text.find_first_of("eE");
    if (std::isinf(value) || (value == 0.0f && nonZeroDigit)) {
        return NumberProblem::OutOfRange;
    }
    return NumberProblem::None;
}

double readDouble(std::string_view token)
{
    return std::strtod(std::string(token).c_str(), nullptr);
}

#endif

}  // namespace

NumberProblem parseNumber(std::string_view token, float& out, double* written)
{
    // from_chars takes no leading plus; a reader may well write one.
    if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+') {
        token.remove_prefix(1);
    }
    float value = 0.0f;
    const NumberProblem problem = readFloat(token, value);
    if (problem == NumberProblem::None && !std::isfinite(value)) {
        return NumberProblem::NotFinite;
    }
    if (problem == NumberProblem::None) {
        out = value;
        if (written != nullptr) *written = readDouble(token);
    }
    return problem;
}

std::string numberProblemText(std::string_view token, NumberProblem problem)
{
    switch (problem) {
    case NumberProblem::NotANumber:
        return formatText(_("%s is not a number"), quotedText(token).c_str());
    case NumberProblem::OutOfRange:
        return formatText(_("%s is out of the float range (magnitudes from 1.4e-45 to 3.4e38)"),
                          quotedText(token).c_str());
    case NumberProblem::NotFinite:
        return formatText(_("%s is not a finite number"), quotedText(token).c_str());
    case NumberProblem::None:
        break;
    }
    return "";
}

void storeViewSetting(ViewKey key, const float* values, const double* written,
                      ViewSettings& settings)
{
    if (key >= KEY_KIND) return;
    // The numbers run in file order, key by key, as in ViewSpec.
    int first = 0;
    for (int k = 0; k < key; ++k) first += KEYS[k].arity;
    for (int i = 0; i < KEYS[key].arity; ++i) settings.written.number[first + i] = written[i];
    ViewSpec& view = settings.view;
    switch (key) {
    case KEY_VRP: view.vrp = {values[0], values[1], values[2]}; break;
    case KEY_VPN: view.vpn = {values[0], values[1], values[2]}; break;
    case KEY_VUP: view.vup = {values[0], values[1], values[2]}; break;
    case KEY_PRP: view.prp = {values[0], values[1], values[2]}; break;
    case KEY_WINDOW: view.window = {values[0], values[1], values[2], values[3]}; break;
    case KEY_FRONT: view.front = values[0]; break;
    case KEY_BACK: view.back = values[0]; break;
    case KEY_KIND:
    case KEY_METHOD:
    case KEY_COUNT: break;
    }
}

const char* viewKeyName(ViewKey key)
{
    return KEYS[key].name;
}

int viewKeyArity(ViewKey key)
{
    return KEYS[key].arity;
}

std::string nearestViewKey(std::string_view word, const bool* taken)
{
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string best;
    int bestCost = 0;
    for (int k = 0; k < KEY_COUNT; ++k) {
        const int cost = slipCost(lower, KEYS[k].name);
        const bool isTaken = taken != nullptr && taken[k];
        // Two slips at most, and never a replacement of the whole word.
        if (cost > 4 || cost >= 2 * static_cast<int>(lower.size())) continue;
        // A key already given counts as one slip further: a missing key one slip away wins
        // over a given one a swap away. Ties go to file order.
        const int weighted = cost + (isTaken ? 2 : 0);
        if (best.empty() || weighted < bestCost) {
            best = KEYS[k].name;
            bestCost = weighted;
        }
    }
    return best;
}

std::optional<ProjectionKind> parseProjectionKind(std::string_view text)
{
    for (const KindName& k : KIND_NAMES) {
        if (text == k.number || text == k.name) return k.kind;
    }
    return std::nullopt;
}

const char* kindLabel(ProjectionKind kind)
{
    for (const KindName& k : KIND_NAMES) {
        if (k.kind == kind) return _(k.label);
    }
    return _(KIND_NAMES[std::size(KIND_NAMES) - 1].label);
}

const char* methodName(NormalizationMethod method)
{
    return METHOD_NAMES[method == NormalizationMethod::Textbook ? 1 : 0];
}

std::optional<NormalizationMethod> parseMethod(std::string_view text)
{
    for (size_t m = 0; m < std::size(METHOD_NAMES); ++m) {
        if (text == METHOD_NAMES[m]) return static_cast<NormalizationMethod>(m);
    }
    return std::nullopt;
}

std::string unknownKindText(std::string_view given)
{
    return formatText(_("unknown kind %s, use 1, 2, 3, parallel, perspective or "
                        "perspective-to-parallel"),
                      quotedText(given).c_str());
}

std::string unknownMethodText(std::string_view given)
{
    return formatText(_("unknown method %s, use documented or textbook"), quotedText(given).c_str());
}

ViewReading parseViewText(std::string_view text, const std::string& name, const bool* supplied)
{
    ViewReading reading;
    auto& errors = reading.errors;
    if (std::string why = binaryProblem(text); !why.empty()) {
        errors.push_back(name + ": " + why);
        return reading;
    }
    ViewSettings& s = reading.settings;
    int firstLine[KEY_COUNT] = {};
    bool anySetting = false;
    size_t errorCount = 0;
    auto error = [&](int line, const std::string& message) {
        if (++errorCount <= MAX_ERRORS) {
            errors.push_back(name + ":" + std::to_string(line) + ": " + message);
        }
    };

    int lineNumber = 0;
    size_t start = 0;
    std::vector<std::string_view> fields;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        while (!line.empty() && (line.back() == '\r' || line.back() == '\f')) {
            line.remove_suffix(1);
        }
        splitFields(line, fields);
        if (fields.empty()) continue;
        anySetting = true;

        const std::string_view word = fields[0];
        int found = -1;
        for (int k = 0; k < KEY_COUNT && found < 0; ++k) {
            if (word == KEYS[k].name) found = k;
        }
        if (found < 0) {
            const std::string near = nearestViewKey(word, s.given);
            error(lineNumber, near.empty()
                                  ? formatText(_("unknown key %s"), quotedText(word).c_str())
                                  : formatText(_("unknown key %s, did you mean %s?"),
                                               quotedText(word).c_str(), near.c_str()));
            continue;
        }
        const auto key = static_cast<ViewKey>(found);
        if (s.given[key]) {
            error(lineNumber, formatText(_("%s given again (first on line %d)"), KEYS[key].name,
                                         firstLine[key]));
            continue;
        }
        s.given[key] = true;
        firstLine[key] = lineNumber;
        const int values = static_cast<int>(fields.size()) - 1;
        if (values != KEYS[key].arity) {
            const int arity = KEYS[key].arity;
            const unsigned long n = static_cast<unsigned long>(arity);
            error(lineNumber,
                  formatText(key >= KEY_KIND ? P_("%s takes %d value, found %d",
                                                  "%s takes %d values, found %d", n)
                                             : P_("%s takes %d number, found %d",
                                                  "%s takes %d numbers, found %d", n),
                             KEYS[key].name, arity, values));
            continue;
        }
        if (key == KEY_KIND) {
            if (std::optional<ProjectionKind> kind = parseProjectionKind(fields[1])) {
                s.kind = *kind;
            } else {
                error(lineNumber, unknownKindText(fields[1]));
            }
            continue;
        }
        if (key == KEY_METHOD) {
            if (std::optional<NormalizationMethod> method = parseMethod(fields[1])) {
                s.method = *method;
            } else {
                error(lineNumber, unknownMethodText(fields[1]));
            }
            continue;
        }
        float numbers[4] = {};
        double written[4] = {};
        bool allNumbers = true;
        for (int i = 0; i < values; ++i) {
            const std::string_view token = fields[static_cast<size_t>(i) + 1];
            const NumberProblem problem = parseNumber(token, numbers[i], &written[i]);
            if (problem != NumberProblem::None) {
                allNumbers = false;
                error(lineNumber, std::string(KEYS[key].name) + ": " +
                                      numberProblemText(token, problem));
            }
        }
        if (allNumbers) {
            storeViewSetting(key, numbers, written, s);
        }
    }

    if (!anySetting) {
        errors.push_back(formatText(_("%s: empty, no settings in it"), name.c_str()));
        return reading;
    }
    std::vector<std::string> missing;
    for (int k = 0; k < KEY_KIND; ++k) {
        if (!s.given[k] && (supplied == nullptr || !supplied[k])) missing.push_back(KEYS[k].name);
    }
    if (!missing.empty()) {
        errors.push_back(formatText(_("%s: missing %s (a view gives vrp, vpn, vup, prp, window, "
                                      "front and back)"),
                                    name.c_str(), listOf(missing).c_str()));
    }
    if (errorCount > MAX_ERRORS) {
        const size_t more = errorCount - MAX_ERRORS;
        errors.push_back(formatText(P_("%s: %zu more error not shown",
                                       "%s: %zu more errors not shown", more),
                                    name.c_str(), more));
    }
    return reading;
}

bool readTextFile(const std::string& path, std::string& text, std::string& error)
{
    text.clear();
    std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = formatText(_("cannot open: %s"), std::strerror(errno));
        return false;
    }
    // One block past the limit tells a file that is too long from one that fits, without
    // reading on for ever from a device or an endless pipe.
    char buffer[65536];
    bool failed = false;
    int readErrno = 0;
    while (text.size() <= MAX_VIEW_FILE_BYTES) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file);
        text.append(buffer, got);
        if (got < sizeof buffer) {
            if (std::ferror(file)) {
                failed = true;
                readErrno = errno;
            }
            break;
        }
    }
    if (file != stdin) std::fclose(file);
    if (failed) {
        error = formatText(_("cannot read: %s"), std::strerror(readErrno));
        return false;
    }
    if (text.size() > MAX_VIEW_FILE_BYTES) {
        error = _("too long (over 1 MiB)");
        return false;
    }
    return true;
}

ViewReading readViewFile(const std::string& path, const std::string& name, const bool* supplied)
{
    std::string text, error;
    if (!readTextFile(path, text, error)) {
        ViewReading failed;
        failed.errors.push_back(name + ": " + error);
        return failed;
    }
    return parseViewText(text, name, supplied);
}

std::vector<std::string> parseNumberList(std::string_view text, int count, const std::string& flag,
                                         float* out, double* written)
{
    std::vector<std::string> errors;
    std::vector<std::string_view> tokens;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        std::string_view token = text.substr(start, comma == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : comma - start);
        while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
        while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
        tokens.push_back(token);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (static_cast<int>(tokens.size()) != count) {
        errors.push_back(formatText(P_("%s: takes %d number, found %zu",
                                       "%s: takes %d comma-separated numbers, found %zu",
                                       static_cast<unsigned long>(count)),
                                    flag.c_str(), count, tokens.size()));
        return errors;
    }
    for (int i = 0; i < count; ++i) {
        const NumberProblem problem = parseNumber(tokens[static_cast<size_t>(i)], out[i],
                                                  written == nullptr ? nullptr : &written[i]);
        if (problem != NumberProblem::None) {
            errors.push_back(flag + ": " + numberProblemText(tokens[static_cast<size_t>(i)], problem));
        }
    }
    return errors;
}

WrittenView writtenView(const ViewSettings& settings)
{
    return writtenView(settings.view, settings.written);
}
