/*
 * Works with the matrices of one normalization, numbered 0 to stepCount - 1 for its steps and
 * stepCount for the total; names, headings, flags and shared elements all use that numbering. A
 * typed list is matched against the names and turned back into those numbers, in step order. The
 * text about the total's product is built from a normalization, and can be added to an exercise
 * file after parsing that file and rebuilding its normalization. Shared elements come from
 * generating many exercises and comparing their matrices.
 */
#include "asked_steps.h"

#include "answers.h"

#include "exercise.h"
#include "i18n.h"
#include "quote.h"
#include "viewfile.h"

#include <cctype>

namespace {

constexpr char TOTAL_NAME[] = "total";

// The casts matter because std::tolower is undefined for negative char values other than EOF.
// Letters are compared byte by byte, so "sh" matches "SH" but never "S".
bool sameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The result points into the caller's text, which must outlive it; text of spaces alone gives an
// empty view.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

AskedSteps everyStep(const ViewNormalization& normalization)
{
    AskedSteps asked;
    for (int k = 0; k < normalization.stepCount; ++k) asked.steps.push_back(k);
    asked.total = true;
    return asked;
}

// parseAskedSteps relies on a name's position being its matrix number, so the total must stay
// last.
std::vector<std::string> stepNames(const ViewNormalization& normalization)
{
    std::vector<std::string> names;
    for (int k = 0; k < normalization.stepCount; ++k) {
        names.emplace_back(normalization.steps[k].symbol);
    }
    names.emplace_back(TOTAL_NAME);
    return names;
}

std::string askedHeading(const ViewNormalization& normalization, int k)
{
    const std::string title = bareTitle(reportTitles(normalization)[static_cast<size_t>(k)]);
    // The total has no entry in steps, so it returns before steps[k] is read.
    if (k >= normalization.stepCount) return title;
    return title + " (" + normalization.steps[k].symbol + ")";
}

std::string totalProductText(const ViewNormalization& normalization)
{
    const std::string product = runningProductName(normalization, normalization.stepCount,
                                                   normalization.divisionUnreported);
    if (!normalization.divisionUnreported) {
        return formatText(_("The total is %s."), product.c_str());
    }
    Matrix4 division;
    perspectiveDivisionMatrix(division);
    std::string rows[4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float e = division.e[4 * r + c];
            // The cast drops any fraction, so the printed rows are exact only while M's elements
            // are whole numbers.
            rows[r] += (c > 0 ? " " : "") + std::to_string(static_cast<int>(e == 0 ? 0.0f : e));
        }
    }
    return formatText(_("The total is %s; M, the same in every view, has the rows %s, %s, %s "
                        "and %s."),
                      product.c_str(), rows[0].c_str(), rows[1].c_str(), rows[2].c_str(),
                      rows[3].c_str());
}

std::string exerciseWithProduct(const std::string& file)
{
    const ViewReading reading = parseViewText(file, "");
    ViewNormalization n;
    buildNormalization(reading.settings.view, reading.settings.kind, reading.settings.method, n);
    if (!n.divisionUnreported) return file;
    // Said on the comment line, so that the lines of settings stay those of --exercise-set.
    const size_t end = file.find('\n');
    // Goes in before the first newline: "# A\nB" becomes "# A. The total is ...\nB".
    return file.substr(0, end) + ". " + totalProductText(n) + file.substr(end);
}

std::optional<AskedSteps> parseAskedSteps(std::string_view list,
                                          const ViewNormalization& normalization,
                                          std::string& error)
{
    const std::vector<std::string> names = stepNames(normalization);
    std::string known;
    for (const std::string& name : names) known += (known.empty() ? "" : ", ") + name;

    // Flags rather than a list make repeats harmless and restore step order: with the names T1, R,
    // T2, SH, S, M, total, the list "total,R,r" sets flags 6 and 1, giving steps {1} and the
    // total.
    bool asked[ViewNormalization::MAX_STEPS + 1] = {};
    bool any = false;
    size_t start = 0;
    // The bound includes list.size() so that an empty last name is still seen: in "R," the second
    // pass starts at 2, the size, and reports an empty name, while "R" ends with start at 2, past
    // its size of 1.
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view item = trimmed(list.substr(start, comma - start));
        size_t found = names.size();
        for (size_t k = 0; k < names.size(); ++k) {
            if (sameLetters(item, names[k])) found = k;
        }
        if (found == names.size()) {
            error = item.empty()
                        ? formatText(_("an empty name in the list of steps; the names are %s"),
                                     known.c_str())
                        : formatText(_("%s is no step of this kind and method; the names are %s"),
                                     quotedText(item).c_str(), known.c_str());
            return std::nullopt;
        }
        asked[found] = true;
        any = true;
        start = comma + 1;
    }
    if (!any) return std::nullopt;

    AskedSteps result;
    for (int k = 0; k < normalization.stepCount; ++k) {
        if (asked[k]) result.steps.push_back(k);
    }
    result.total = asked[normalization.stepCount];
    return result;
}

// Seed 0 supplies the candidate values and later seeds can only clear shared flags, never set them
// again. An element's value stays that of seed 0 even when its flag is cleared, so shared must be
// checked first.
SharedElements sharedElements(ProjectionKind kind, NormalizationMethod method)
{
    SharedElements elements;
    bool first = true;
    for (uint32_t seed = 0; seed < 256; ++seed) {
        const ViewReading reading = parseViewText(exerciseViewFile(seed, kind, method), "");
        ViewNormalization normalization;
        buildNormalization(reading.settings.view, reading.settings.kind, reading.settings.method,
                           normalization);
        const int count = normalization.stepCount;
        for (int k = 0; k <= count; ++k) {
            const Matrix4& matrix = k < count ? normalization.steps[k].matrix : normalization.total;
            for (int i = 0; i < 16; ++i) {
                const float value = matrix.e[i];
                if (first) {
                    elements.shared[k][i] = true;
                    elements.value[k][i] = value == 0 ? 0.0f : value;
                } else if (!(value == elements.value[k][i])) {  // 0 and -0 alike
                    elements.shared[k][i] = false;
                }
            }
        }
        elements.stepCount = count;
        first = false;
    }
    return elements;
}
