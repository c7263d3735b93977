#include "check.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// The title with its spacing dropped, so "Paso 4 Sh =" and "Paso 4 Sh = " match.
std::string squeezed(std::string_view title)
{
    std::string out;
    for (char c : title) {
        if (c != ' ' && c != '\t' && c != '\r') out += c;
    }
    return out;
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A value as a student writes it: decimal or scientific, or nan / inf as the reports print.
std::optional<double> answerValue(std::string_view token)
{
    if (token.size() > 1 && token[0] == '+') token.remove_prefix(1);
    double value = 0;
#if defined(__cpp_lib_to_chars)
    const auto r = std::from_chars(token.data(), token.data() + token.size(), value);
    if (r.ec != std::errc() || r.ptr != token.data() + token.size()) return std::nullopt;
#else
    // libc++ 13 (em++) has no floating-point from_chars: strtod in the C locale, held to
    // the same grammar (no hexadecimal, no space).
    const std::string text(token);
    char* end = nullptr;
    if (text.empty() || text.find_first_of("xX \t") != std::string::npos) return std::nullopt;
    value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
#endif
    return value;
}

bool isBanner(std::string_view line)
{
    const std::vector<std::string_view> f = fields(line);
    if (f.size() != 1) return false;
    for (char c : f[0]) {
        if (c != '*') return false;
    }
    return true;
}

std::string shown(double value)
{
    char text[REPORT_VALUE_MAX];
    const int length = formatReportValue(static_cast<float>(value), text);
    return std::string(text, static_cast<size_t>(length));
}

bool close(double given, double expected, double tolerance)
{
    if (std::isnan(expected)) return std::isnan(given);
    if (std::isinf(expected)) return given == expected;
    return std::fabs(given - expected) <= tolerance;
}

bool matches(const double* given, const Matrix4& m, double tolerance)
{
    for (int i = 0; i < 16; ++i) {
        if (!close(given[i], m.e[i], tolerance)) return false;
    }
    return true;
}

bool sameMatrix(const Matrix4& a, const Matrix4& b, double tolerance)
{
    double values[16];
    for (int i = 0; i < 16; ++i) values[i] = a.e[i];
    return matches(values, b, tolerance);
}

Matrix4 transposed(const Matrix4& m)
{
    Matrix4 t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) t.e[4 * c + r] = m.e[4 * r + c];
    }
    return t;
}

// The common slip that the whole given matrix matches, or empty.
std::string slipOf(const AnsweredMatrix& a, const Matrix4& expected, bool isTotal,
                   const ViewNormalization& n, const Matrix4* otherMethods,
                   const char* otherName, double tolerance)
{
    const Matrix4 t = transposed(expected);
    if (!sameMatrix(t, expected, tolerance) && matches(a.values, t, tolerance)) {
        return "it is the transpose of the expected matrix";
    }
    if (otherMethods != nullptr && !sameMatrix(*otherMethods, expected, tolerance) &&
        matches(a.values, *otherMethods, tolerance)) {
        return std::string("it is the ") + otherName + " method's matrix; the " +
               (std::string(otherName) == "textbook" ? "documented" : "textbook") + " one was asked for";
    }
    for (int k = 0; k < 4; ++k) {
        Matrix4 row = expected, column = expected;
        bool rowChanges = false, columnChanges = false;
        for (int j = 0; j < 4; ++j) {
            row.e[4 * k + j] = -row.e[4 * k + j];
            column.e[4 * j + k] = -column.e[4 * j + k];
            rowChanges = rowChanges || std::fabs(expected.e[4 * k + j]) > tolerance;
            columnChanges = columnChanges || std::fabs(expected.e[4 * j + k]) > tolerance;
        }
        if (rowChanges && matches(a.values, row, tolerance)) {
            return "it is the expected matrix with row " + std::to_string(k) + "'s sign flipped";
        }
        if (columnChanges && matches(a.values, column, tolerance)) {
            return "it is the expected matrix with column " + std::to_string(k) + "'s sign flipped";
        }
    }
    if (isTotal) {
        // The steps multiplied first to last, T1·R·...: the order of application reversed.
        Matrix4 reversed = n.steps[0].matrix;
        for (int i = 1; i < n.stepCount; ++i) {
            multiplyMatrix4(reversed, n.steps[i].matrix, reversed);
        }
        if (n.divisionUnreported) {
            Matrix4 division;
            perspectiveDivisionMatrix(division);
            multiplyMatrix4(reversed, division, reversed);
        }
        if (!sameMatrix(reversed, expected, tolerance) && matches(a.values, reversed, tolerance)) {
            return "it is the product in the wrong order (T1 first on the left)";
        }
    }
    return "";
}

// For a title that another kind or method prints, which steps this one has.
std::string otherKindNote(const std::string& squeezedTitle, const std::vector<std::string>& titles)
{
    static const char* const ALL[] = {"Paso 1 T  = ", "Paso 2 R  = ", "Paso 3 T  = ",
                                      "Paso 3 Sh = ", "Paso 4 Sh = ", "Paso 4 T  = ",
                                      "Paso 4 S  = ", "Paso 5 S  = ", "Paso 6 M  = "};
    for (const char* title : ALL) {
        if (squeezed(title) == squeezedTitle) {
            std::string list;
            for (const std::string& t : titles) {
                std::string trimmed = t;
                while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '=')) {
                    trimmed.pop_back();
                }
                list += (list.empty() ? "" : ", ") + trimmed;
            }
            return ", not a step of this kind and method (" + list + ")";
        }
    }
    return "";
}

}  // namespace

std::vector<std::string> reportTitles(const ViewNormalization& normalization)
{
    std::vector<std::string> titles;
    for (int i = 0; i < normalization.stepCount; ++i) {
        titles.push_back(normalization.steps[i].title);
    }
    titles.push_back("Transformacion Total ");
    return titles;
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
    std::vector<int> firstLine(titles.size(), 0);
    auto finishMatrix = [&]() {
        if (current != nullptr && rows < 4) {
            error(current->line, "\"" + current->title + "\" has " + std::to_string(rows) +
                                     (rows == 1 ? " row" : " rows") + ", a matrix has 4");
        }
        current = nullptr;
    };

    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        const std::vector<std::string_view> f = fields(line);
        if (f.empty() || isBanner(line)) continue;

        // A line is numbers if its first field reads as one; otherwise it is a title.
        if (!answerValue(f[0])) {
            finishMatrix();
            const std::string key = squeezed(line);
            size_t found = titles.size();
            for (size_t t = 0; t < titles.size(); ++t) {
                if (squeezed(titles[t]) == key) found = t;
            }
            std::string written(line);
            while (!written.empty() && (written.back() == '\r' || written.back() == ' ')) {
                written.pop_back();
            }
            if (found == titles.size()) {
                error(lineNumber, "unknown title \"" + written + "\"" + otherKindNote(key, titles));
                continue;
            }
            if (firstLine[found] != 0) {
                error(lineNumber, "\"" + titles[found] + "\" given again (first on line " +
                                      std::to_string(firstLine[found]) + ")");
                continue;
            }
            firstLine[found] = lineNumber;
            reading.answers.push_back({titles[found], lineNumber, {}});
            current = &reading.answers.back();
            rows = 0;
            continue;
        }
        if (current == nullptr) {
            // Numbers after a rejected title are that title's rows: one error is enough.
            if (reading.errors.empty() ||
                reading.errors.back().find("unknown title") == std::string::npos) {
                error(lineNumber, "numbers before any title");
            }
            continue;
        }
        if (rows == 4) {
            error(lineNumber, "a fifth row for \"" + current->title + "\"");
            continue;
        }
        if (f.size() != 4) {
            error(lineNumber, "a row takes 4 numbers, found " + std::to_string(f.size()));
        }
        for (size_t i = 0; i < f.size() && i < 4; ++i) {
            if (std::optional<double> v = answerValue(f[i])) {
                current->values[4 * rows + static_cast<int>(i)] = *v;
            } else {
                error(lineNumber, "\"" + std::string(f[i]) + "\" is not a number");
            }
        }
        ++rows;
    }
    finishMatrix();
    return reading;
}

CheckResult checkAnswers(const std::vector<AnsweredMatrix>& answers,
                         const ViewNormalization& normalization, const ViewSpec& view,
                         ProjectionKind kind, NormalizationMethod method, double tolerance)
{
    // The other method's steps, to recognise its formulas where this one's were asked for.
    ViewNormalization other;
    const bool textbook = method == NormalizationMethod::Textbook;
    buildNormalization(view, kind,
                       textbook ? NormalizationMethod::Documented : NormalizationMethod::Textbook,
                       other);
    const char* otherName = textbook ? "documented" : "textbook";

    CheckResult result{{}, true};
    const std::vector<std::string> titles = reportTitles(normalization);
    for (size_t t = 0; t < titles.size(); ++t) {
        const bool isTotal = t + 1 == titles.size();
        const Matrix4& expected = isTotal ? normalization.total : normalization.steps[t].matrix;
        const Matrix4* otherMatrix = nullptr;
        if (isTotal) {
            otherMatrix = &other.total;
        } else if (static_cast<int>(t) < other.stepCount) {
            otherMatrix = &other.steps[t].matrix;
        }
        const AnsweredMatrix* given = nullptr;
        for (const AnsweredMatrix& a : answers) {
            if (a.title == titles[t]) given = &a;
        }
        std::string line = titles[t] + ": ";
        if (given == nullptr) {
            result.lines.push_back(line + "not answered");
            result.allCorrect = false;
            continue;
        }
        int wrong = -1;
        for (int i = 0; i < 16 && wrong < 0; ++i) {
            if (!close(given->values[i], expected.e[i], tolerance)) wrong = i;
        }
        if (wrong < 0) {
            result.lines.push_back(line + "correct");
            continue;
        }
        result.allCorrect = false;
        line += "wrong at row " + std::to_string(wrong / 4) + ", column " +
                std::to_string(wrong % 4) + ": " + shown(given->values[wrong]) + " given, " +
                shown(expected.e[wrong]) + " expected";
        const std::string slip = slipOf(*given, expected, isTotal, normalization, otherMatrix,
                                        otherName, tolerance);
        if (!slip.empty()) {
            line += "; " + slip;
        }
        result.lines.push_back(line);
    }
    return result;
}
