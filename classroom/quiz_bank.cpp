#include "quiz_bank.h"

#include "answers.h"
#include "check.h"
#include "exact_steps.h"
#include "i18n.h"
#include "quote.h"
#include "roster.h"
#include "viewfile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// value in whole units of 10^-decimals, rounded as a decimal (halves away from zero, as
// --check rounds the exact value).
long long unitsOf(double value, int decimals)
{
    return roundedUnits(value, decimals);
}

// unitsText without the trailing zeros of its decimals, nor a lone point: "1", "0.0005".
std::string trimmedUnits(long long units, int decimals)
{
    std::string text = unitsText(units, decimals);
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

// A tolerance in tenths of a unit of 10^-decimals.
std::string toleranceText(int tenths, int decimals)
{
    return trimmedUnits(tenths, decimals + 1);
}

// text with & < > as references, and for HTML in a Cloze question also " and the braces
// that would open or close a blank.
std::string referenced(std::string_view text, bool html)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += html ? "&quot;" : "\""; break;
        case '{': out += html ? "&#123;" : "{"; break;
        case '}': out += html ? "&#125;" : "}"; break;
        default: out += c;
        }
    }
    return out;
}

// text as XML character data: & < > as references.
std::string xmlText(std::string_view text)
{
    return referenced(text, false);
}

std::string base64(std::string_view bytes)
{
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        out += DIGITS[(group >> 18) & 63];
        out += DIGITS[(group >> 12) & 63];
        out += left > 1 ? DIGITS[(group >> 6) & 63] : '=';
        out += left > 2 ? DIGITS[group & 63] : '=';
    }
    return out;
}

// A PNG's width and height from its header, 0 when bytes are no PNG.
void pngSize(std::string_view bytes, uint32_t& width, uint32_t& height)
{
    width = height = 0;
    if (bytes.size() < 24 || bytes.substr(0, 8) != "\x89PNG\r\n\x1a\n") return;
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
        return v;
    };
    width = be32(16);
    height = be32(20);
}

const char* methodName(NormalizationMethod method)
{
    return method == NormalizationMethod::Textbook ? "textbook" : "documented";
}

// The page's address showing the view file's view, its answers hidden: each key of the file
// as key=v1,v2,... after URL's own fragment, if any, is dropped.
std::string pageLink(const std::string& url, std::string_view viewFile)
{
    std::string link = url.substr(0, url.find('#')) + "#";
    bool first = true;
    size_t start = 0;
    while (start < viewFile.size()) {
        size_t end = viewFile.find('\n', start);
        if (end == std::string_view::npos) end = viewFile.size();
        std::string_view line = viewFile.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        std::string entry;
        size_t at = 0;
        int words = 0;
        while (at < line.size()) {
            while (at < line.size() && line[at] == ' ') ++at;
            const size_t wordEnd = std::min(line.find(' ', at), line.size());
            if (wordEnd > at) {
                entry += (words == 0 ? "" : words == 1 ? "=" : ",");
                entry += line.substr(at, wordEnd - at);
                ++words;
            }
            at = wordEnd;
        }
        link += (first ? "" : "&") + entry;
        first = false;
    }
    return link + "&exercise=1";
}

}  // namespace

std::vector<std::string> quizViewFiles(std::string_view course, ProjectionKind kind,
                                       NormalizationMethod method, int count)
{
    Roster roster;
    roster.header = {"id"};
    for (int i = 1; i <= count; ++i) roster.students.push_back({std::to_string(i)});
    return rosterExercises(roster, course, kind, method);
}

std::string unitsText(long long units, int decimals)
{
    const unsigned long long magnitude =
        units < 0 ? 0ull - static_cast<unsigned long long>(units) : static_cast<unsigned long long>(units);
    std::string digits = std::to_string(magnitude);
    if (digits.size() <= static_cast<size_t>(decimals)) {
        digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    }
    if (decimals > 0) digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
    return (units < 0 ? "-" : "") + digits;
}

std::string htmlText(std::string_view text)
{
    return referenced(text, true);
}

std::vector<QuizCell> quizCells(const ViewSpec& view, const WrittenView& written,
                                ProjectionKind kind, NormalizationMethod method, int step,
                                int decimals, const SharedElements& shared)
{
    const ExactNormalization exact = buildExactNormalization(written, kind, method);
    ViewNormalization normalization;
    buildNormalization(view, kind, method, normalization);
    const bool isTotal = step == exact.stepCount;
    const ExactMatrix& expected = isTotal ? exact.total : exact.steps[step].matrix;
    const Matrix4& reported = isTotal ? normalization.total : normalization.steps[step].matrix;
    const std::vector<SlipMatrix> slips = slipMatrices(written, kind, method, step);
    const HandSpread spread = isTotal ? keyHandSpread(written, kind, method, decimals) : HandSpread{};

    std::vector<QuizCell> cells(16);
    for (int i = 0; i < 16; ++i) {
        QuizCell& cell = cells[static_cast<size_t>(i)];
        const long long right = unitsOf(expected.e[i], decimals);
        if (step <= shared.stepCount && shared.shared[step][i] &&
            unitsOf(shared.value[step][i], decimals) == right) {
            cell.text = trimmedUnits(right, decimals);
            continue;
        }
        cell.blank = true;
        cell.alternatives.push_back({right, 10, 100, ""});
        std::vector<long long> accepted = {right - 1, right, right + 1};
        if (isTotal) {
            // A total alone is also right within one unit of the spread of hand work on the
            // key's steps rounded to the decimals asked: the whole units from low to high, in
            // alternatives of one unit either way (of none where two are left).
            // The exact value's own units and the spread's are one range, as in --check.
            const long long low = std::min(right, unitsOf(spread.low[i], decimals)) - 1;
            const long long high = std::max(right, unitsOf(spread.high[i], decimals)) + 1;
            for (long long from = low; from <= high; from += 3) {
                const long long to = std::min(from + 2, high);
                for (long long u = from; u <= to; ++u) accepted.push_back(u);
                if (from >= right - 1 && to <= right + 1) continue;
                if (to - from == 1) {
                    cell.alternatives.push_back({from, 4, 100, ""});
                    cell.alternatives.push_back({to, 4, 100, ""});
                } else {
                    cell.alternatives.push_back({(from + to) / 2, to == from ? 4 : 10, 100, ""});
                }
            }
        }
        if (decimals == 6) {
            // Copied from the report: --check takes six decimals that round to the float's.
            const long long copied = unitsOf(reported.e[i], decimals);
            if (std::llabs(copied - right) > 1) {
                cell.alternatives.push_back({copied, 0, 100, ""});
                accepted.push_back(copied);
            }
        }
        auto isAccepted = [&](long long units) {
            return std::find(accepted.begin(), accepted.end(), units) != accepted.end();
        };
        std::vector<long long> named;
        for (const SlipMatrix& slip : slips) {
            if (!std::isfinite(slip.matrix.e[i])) continue;
            const long long value = unitsOf(slip.matrix.e[i], decimals);
            if (isAccepted(value) || std::find(named.begin(), named.end(), value) != named.end()) {
                continue;
            }
            named.push_back(value);
            const int tenths = isAccepted(value - 1) || isAccepted(value + 1) ? 5 : 10;
            cell.alternatives.push_back({value, tenths, 0, slip.slip.sentence});
        }
    }
    return cells;
}

std::string clozeBlank(const QuizCell& cell, int decimals)
{
    std::string blank = "{1:NUMERICAL:";
    for (size_t a = 0; a < cell.alternatives.size(); ++a) {
        const QuizAlternative& alternative = cell.alternatives[a];
        if (a > 0) blank += '~';
        blank += alternative.percent == 100 ? std::string("=")
                                            : "%" + std::to_string(alternative.percent) + "%";
        blank += unitsText(alternative.units, decimals) + ":" +
                 toleranceText(alternative.toleranceTenths, decimals);
        if (alternative.feedback.empty()) continue;
        blank += '#';
        for (const char c : alternative.feedback) {
            switch (c) {
            case '~': blank += "&#126;"; break;
            case '#': blank += "&#35;"; break;
            case '\\': blank += "&#92;"; break;
            case '/': blank += "&#47;"; break;
            default: blank += htmlText(std::string_view(&c, 1));
            }
        }
    }
    return blank + "}";
}

std::string quizBankXml(const QuizSettings& settings, const std::vector<QuizVariant>& variants)
{
    const std::string courseName = settings.course.empty() ? "view-steps" : printableText(settings.course);
    const int decimals = std::clamp(settings.decimals, MIN_QUIZ_DECIMALS, MAX_QUIZ_DECIMALS);
    const SharedElements shared = sharedElements(settings.kind, settings.method);
    const char* method = methodName(settings.method);

    // A category's path names its levels apart by "/": one written in its name is doubled.
    std::string category;
    for (const char c : courseName) category += c == '/' ? std::string("//") : std::string(1, c);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
    xml += "  <question type=\"category\">\n    <category>\n      <text>$course$/top/" +
           xmlText(category) + "</text>\n    </category>\n    <info format=\"html\">\n      <text>" +
           xmlText(htmlText(formatText(
               P_("%d view of kind %d, %s method, made by view-steps; each question is one view.",
                  "%d views of kind %d, %s method, made by view-steps; each question is one view.",
                  static_cast<unsigned long>(variants.size())),
               static_cast<int>(variants.size()), static_cast<int>(settings.kind), method))) +
           "</text>\n    </info>\n  </question>\n";

    for (size_t v = 0; v < variants.size(); ++v) {
        const QuizVariant& variant = variants[v];
        const int number = static_cast<int>(v) + 1;
        const ViewReading reading = parseViewText(variant.viewFile, "");
        const ViewSpec& view = reading.settings.view;
        ViewNormalization normalization;
        buildNormalization(view, settings.kind, settings.method, normalization);
        const std::vector<std::string> titles = reportTitles(normalization);
        const std::string name = formatText(_("%s: variant %d"), courseName.c_str(), number);

        std::string html = "<p><strong>" + htmlText(name) + "</strong></p>\n<p>" +
                           htmlText(formatText(_("Work out the matrices of the normalizing "
                                                 "transformation of this view (kind %d, %s "
                                                 "method) and type each element rounded to %d "
                                                 "decimals; a decimal point or a decimal comma "
                                                 "are both fine."),
                                               static_cast<int>(settings.kind), method, decimals)) +
                           "</p>\n<p>" +
                           htmlText(_("The view, as a view file (paste it into view-steps or the "
                                      "page):")) +
                           "</p>\n<pre>" + htmlText(variant.viewFile) + "</pre>\n";
        const std::string pictureName = "view-" + std::to_string(number) + ".png";
        if (!variant.picture.empty()) {
            uint32_t width = 0, height = 0;
            pngSize(variant.picture, width, height);
            html += "<p><img src=\"@@PLUGINFILE@@/" + pictureName + "\" alt=\"" +
                    htmlText(_("The world: the house and the view's frame (the view volume, the "
                               "window, u, v and n)")) +
                    "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                    "\"></p>\n";
        }
        if (!settings.pageUrl.empty()) {
            html += "<p><a href=\"" + htmlText(pageLink(settings.pageUrl, variant.viewFile)) +
                    "\">" + htmlText(_("Open this view on the page, its answers hidden")) +
                    "</a></p>\n";
        }
        html += "<p>" +
                htmlText(_("The numbers already written are the same in every view of this kind "
                           "and method.")) +
                "</p>\n";
        std::vector<int> asked = settings.asked.steps;
        if (settings.asked.total) asked.push_back(normalization.stepCount);
        for (const int step : asked) {
            const std::vector<QuizCell> cells =
                quizCells(view, writtenView(reading.settings), settings.kind, settings.method,
                          step, decimals, shared);
            html += "<table border=\"1\">\n<caption>" +
                    htmlText(bareTitle(titles[static_cast<size_t>(step)])) + "</caption>\n<tbody>\n";
            for (int r = 0; r < 4; ++r) {
                html += "<tr>";
                for (int c = 0; c < 4; ++c) {
                    const QuizCell& cell = cells[static_cast<size_t>(4 * r + c)];
                    html += "<td>" + (cell.blank ? clozeBlank(cell, decimals) : htmlText(cell.text)) +
                            "</td>";
                }
                html += "</tr>\n";
            }
            html += "</tbody>\n</table>\n";
        }
        const std::string feedback =
            "<p>" + htmlText(_("The key, as view-steps prints it:")) + "</p>\n<pre>" +
            htmlText(viewNormalizationText(normalization)) + "</pre>\n<p>" +
            htmlText(_("What --explain adds:")) + "</p>\n<pre>" + htmlText(variant.explanation) +
            "</pre>\n";

        xml += "  <question type=\"cloze\">\n    <name>\n      <text>" + xmlText(name) +
               "</text>\n    </name>\n    <questiontext format=\"html\">\n      <text>" +
               xmlText(html) + "</text>\n";
        if (!variant.picture.empty()) {
            xml += "      <file name=\"" + pictureName + "\" path=\"/\" encoding=\"base64\">" +
                   base64(variant.picture) + "</file>\n";
        }
        xml += "    </questiontext>\n    <generalfeedback format=\"html\">\n      <text>" +
               xmlText(feedback) +
               "</text>\n    </generalfeedback>\n    <penalty>0.3333333</penalty>\n"
               "    <hidden>0</hidden>\n    <idnumber>view-steps-k" +
               std::to_string(static_cast<int>(settings.kind)) + "-" + method + "-" +
               std::to_string(number) + "</idnumber>\n  </question>\n";
    }
    return xml + "</quiz>\n";
}
