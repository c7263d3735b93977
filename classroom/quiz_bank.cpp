/*
 * Writes a Moodle XML question bank in which each view becomes one Cloze question with its
 * matrices as tables of printed numbers and blanks. quizBankXml finds the shared elements once,
 * then joins the head, a question per variant and the tail, the order the XML needs. For a
 * question, the view file is parsed, quizCells settles what each element prints or accepts,
 * blankWeights shares out the points and clozeBlank writes the blanks. Elements are compared as
 * whole units of the last decimal, so equality is exact. Text is escaped for HTML first and
 * wrapped for XML last.
 */
#include "quiz_bank.h"

#include "answers.h"
#include "check.h"
#include "exercise.h"
#include "exact_steps.h"
#include "i18n.h"
#include "quote.h"
#include "roster.h"
#include "viewfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace {

// value in whole units of 10^-decimals, rounded as a decimal (halves away from zero, as
// --check rounds the exact value).
long long unitsOf(double value, int decimals)
{
    // Right answers, printed elements and slips all round through here, so they can be compared as
    // integers: 0.5 at 3 decimals is 500.
    return roundedUnits(value, decimals);
}

// unitsText without the trailing zeros of its decimals, nor a lone point: "1", "0.0005".
std::string trimmedUnits(long long units, int decimals)
{
    std::string text = unitsText(units, decimals);
    // Without a point the zeros at the end are part of the number, and "10" must not shrink to
    // "1". With one, the loop below stops at the point at the latest: 1500 at 3 decimals goes from
    // "1.500" to "1.5".
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

// A tolerance in tenths of a unit of 10^-decimals.
std::string toleranceText(int tenths, int decimals)
{
    // One decimal more makes a tenth of a unit the last digit: at 3 decimals, 10 tenths give
    // "0.001" and 4 tenths "0.0004".
    return trimmedUnits(tenths, decimals + 1);
}

// text with & < > as references, and for HTML in a Cloze question also " and the braces
// that would open or close a blank.
std::string referenced(std::string_view text, bool html)
{
    // Each character is looked at once and the result goes to a separate string, so the ampersand
    // of a reference just written is not escaped again.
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

// text as one XML CDATA section (as Moodle's own export writes HTML): no reference needed
// inside, a "]]>" in text split across two sections.
std::string xmlCdata(std::string_view text)
{
    std::string out = "<![CDATA[";
    for (size_t at = 0;;) {
        const size_t end = text.find("]]>", at);
        if (end == std::string_view::npos) {
            out += text.substr(at);
            break;
        }
        // The section is closed after the text's own "]]" and the new one starts with its ">", so
        // neither holds the closing mark whole; an XML reader joins them into the original text.
        out += std::string(text.substr(at, end - at)) + "]]]]><![CDATA[>";
        at = end + 3;
    }
    return out + "]]>";
}

std::string base64(std::string_view bytes)
{
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for each group of three bytes begun, so 4 bytes take 8 digits.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // The step through unsigned char matters where char is signed: a byte of 0x80 or more
        // would otherwise widen to a negative number and set the bits above its own.
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        out += DIGITS[(group >> 18) & 63];
        out += DIGITS[(group >> 12) & 63];
        // A last group of one byte gives two digits and "==", one of two bytes three digits and
        // "=". The byte "M" alone is "TQ==".
        out += left > 1 ? DIGITS[(group >> 6) & 63] : '=';
        out += left > 2 ? DIGITS[group & 63] : '=';
    }
    return out;
}

// A PNG's width and height from its header, 0 when bytes are no PNG.
void pngSize(std::string_view bytes, uint32_t& width, uint32_t& height)
{
    width = height = 0;
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height.
    if (bytes.size() < 24 || bytes.substr(0, 8) != "\x89PNG\r\n\x1a\n") return;
    // PNG stores its numbers with the highest byte first, so they are put together by hand and do
    // not depend on the machine's byte order.
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
        return v;
    };
    width = be32(16);
    height = be32(20);
}

// The page's address showing the view file's view, its answers hidden: each key of the file
// as key=v1,v2,... after URL's own fragment, if any, is dropped.
std::string pageLink(const std::string& url, std::string_view viewFile)
{
    // Cutting at the first "#" and adding one back leaves a single fragment, whether or not the
    // address came with its own.
    std::string link = url.substr(0, url.find('#')) + "#";
    bool first = true;
    size_t start = 0;
    while (start < viewFile.size()) {
        size_t end = viewFile.find('\n', start);
        if (end == std::string_view::npos) end = viewFile.size();
        std::string_view line = viewFile.substr(start, end - start);
        start = end + 1;
        // Empty lines and comment lines of the view file hold no key and would only lengthen the
        // link.
        if (line.empty() || line[0] == '#') continue;
        std::string entry;
        size_t at = 0;
        int words = 0;
        while (at < line.size()) {
            while (at < line.size() && line[at] == ' ') ++at;
            const size_t wordEnd = std::min(line.find(' ', at), line.size());
            if (wordEnd > at) {
                // The first word is the key, "=" goes before the second and a comma before each
                // later one, so a line "key 1 2 3" becomes "key=1,2,3". Runs of spaces make no
                // empty values.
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
    // The bank's variants are made as exercises for a class whose ids are "1" to count, so they
    // take the same way as a real roster's. A count of zero or less leaves the roster without
    // students.
    Roster roster;
    roster.header = {"id"};
    for (int i = 1; i <= count; ++i) roster.students.push_back({std::to_string(i)});
    return rosterExercises(roster, course, kind, method);
}

std::string unitsText(long long units, int decimals)
{
    // The sign is taken off in unsigned arithmetic because negating the smallest long long would
    // overflow.
    const unsigned long long magnitude =
        units < 0 ? 0ull - static_cast<unsigned long long>(units) : static_cast<unsigned long long>(units);
    std::string digits = std::to_string(magnitude);
    // Zeros are put in front until one digit stands before the point: 5 at 3 decimals becomes
    // "0005" and then "0.005". decimals must not be negative, as it is cast to an unsigned size.
    if (digits.size() <= static_cast<size_t>(decimals)) {
        digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    }
    if (decimals > 0) digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
    // The sign goes on after the padding, or the zeros would land in front of it: -5 at 3 decimals
    // is "-0.005".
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
    // The exact matrices, built from the numbers as written, decide what is right. The
    // floating-point normalization beside them only supplies the value a student could copy from
    // the report.
    const ExactNormalization exact = buildExactNormalization(written, kind, method);
    ViewNormalization normalization;
    buildNormalization(view, kind, method, normalization);
    // The step one past the last stands for the total, the index quizQuestionXml adds when the
    // total is asked; there is no steps entry to read at that place.
    const bool isTotal = step == exact.stepCount;
    const ExactMatrix& expected = isTotal ? exact.total : exact.steps[step].matrix;
    const Matrix4& reported = isTotal ? normalization.total : normalization.steps[step].matrix;
    const std::vector<SlipMatrix> slips = slipMatrices(written, kind, method, step);
    // Only the total branch below reads the spread, so a single step gets an empty one and skips
    // the work.
    const HandSpread spread = isTotal ? keyHandSpread(written, kind, method, decimals) : HandSpread{};

    // Elements lie row by row, as the table in quizQuestionXml reads them at 4 * r + c.
    std::vector<QuizCell> cells(16);
    for (int i = 0; i < 16; ++i) {
        QuizCell& cell = cells[static_cast<size_t>(i)];
        const long long right = unitsOf(expected.e[i], decimals);
        // An element is printed only when the shared value rounds to the same units as this view's
        // own at these decimals; otherwise it is left as a blank. The bound includes stepCount
        // because the total has its place there.
        if (step <= shared.stepCount && shared.shared[step][i] &&
            unitsOf(shared.value[step][i], decimals) == right) {
            cell.text = trimmedUnits(right, decimals);
            continue;
        }
        cell.blank = true;
        // The first alternative is the right value, within 10 tenths, that is one unit either way,
        // for full marks.
        cell.alternatives.push_back({right, 10, 100, ""});
        // Lists the units that earn full marks, so that a slip landing on one of them is not
        // offered as a mistake further down.
        std::vector<long long> accepted = {right - 1, right, right + 1};
        if (isTotal) {
            // A total alone is also right within one unit of the spread of hand work on the
            // key's steps rounded to the decimals asked: the whole units from low to high, in
            // alternatives of one unit either way (of none where two are left).
            // The exact value's own units and the spread's are one range, as in --check.
            const long long low = std::min(right, unitsOf(spread.low[i], decimals)) - 1;
            const long long high = std::max(right, unitsOf(spread.high[i], decimals)) + 1;
            // An alternative of one unit either way covers three units, hence the step of 3. With
            // right at 100 and a spread from 97 to 104, the range is 96 to 105: 96 to 98 is taken
            // by 97, 99 to 101 is skipped, 102 to 104 is taken by 103 and 105 stands alone.
            for (long long from = low; from <= high; from += 3) {
                const long long to = std::min(from + 2, high);
                for (long long u = from; u <= to; ++u) accepted.push_back(u);
                // A group that lies wholly inside the first alternative's range would only repeat
                // it.
                if (from >= right - 1 && to <= right + 1) continue;
                // Two units have no whole unit in their middle, so each gets its own alternative;
                // 4 tenths either way keeps the two ranges from touching.
                if (to - from == 1) {
                    cell.alternatives.push_back({from, 4, 100, ""});
                    cell.alternatives.push_back({to, 4, 100, ""});
                } else {
                    // The ends of a full group are two apart, so their sum is even and the halving
                    // exact, for negative units too. A single unit takes 4 tenths, which does not
                    // reach its neighbours.
                    cell.alternatives.push_back({(from + to) / 2, to == from ? 4 : 10, 100, ""});
                }
            }
        }
        if (decimals == 6) {
            // Copied from the report: --check takes six decimals that round to the float's.
            const long long copied = unitsOf(reported.e[i], decimals);
            // A copy within one unit is already covered by the first alternative. One further off
            // is accepted to the digit only, with tolerance 0.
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
            // A slip can end in an infinity or a NaN, which has no rounded value to offer.
            if (!std::isfinite(slip.matrix.e[i])) continue;
            const long long value = unitsOf(slip.matrix.e[i], decimals);
            // A slip that rounds to an accepted value cannot be told from a right answer and is
            // left out. When two slips give the same value, the first one's sentence stands.
            if (isAccepted(value) || std::find(named.begin(), named.end(), value) != named.end()) {
                continue;
            }
            named.push_back(value);
            // Next to an accepted unit a slip's range shrinks to half a unit, so it does not reach
            // over that unit. clozeBlank writes no tolerance for a slip.
            const int tenths = isAccepted(value - 1) || isAccepted(value + 1) ? 5 : 10;
            cell.alternatives.push_back({value, tenths, 0, slip.slip.sentence});
        }
    }
    return cells;
}

std::string clozeBlank(const QuizCell& cell, int decimals, long weight)
{
    // At weight 2, 500 units at 3 decimals with a tolerance of 10 tenths come out as
    // "{2:NUMERICAL:=0.500:0.001}", with "~" before each further alternative.
    std::string blank = "{" + std::to_string(weight) + ":NUMERICAL:";
    for (size_t a = 0; a < cell.alternatives.size(); ++a) {
        const QuizAlternative& alternative = cell.alternatives[a];
        if (a > 0) blank += '~';
        // A slip's answer, worth nothing, needs no mark: Moodle takes an answer without "=" or
        // "%N%" as wrong (and a bank of 200 stays within its upload limit).
        blank += alternative.percent == 100 ? std::string("=")
                 : alternative.percent == 0 ? std::string()
                                            : "%" + std::to_string(alternative.percent) + "%";
        // A slip is named for its value as the key rounds it, to the digit: a right answer
        // takes its range.
        blank += unitsText(alternative.units, decimals);
        if (alternative.percent != 0) blank += ":" + toleranceText(alternative.toleranceTenths, decimals);
        if (alternative.feedback.empty()) continue;
        blank += '#';
        // These characters have a meaning of their own inside a blank, such as "~" parting answers
        // and "#" opening feedback, so they go in as references. The others pass through htmlText
        // one at a time, which covers the braces and leaves references already written alone.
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

std::vector<long> blankWeights(const std::vector<int>& blanks, QuizWeights weights)
{
    long common = 1;
    for (const int count : blanks) {
        // A table without blanks is left out, since the least common multiple with 0 is 0 and
        // would wipe out every weight.
        if (count > 0) common = std::lcm(common, static_cast<long>(count));
    }
    std::vector<long> each;
    for (const int count : blanks) {
        // Each table's blanks add up to the same total: with 6 and 4 blanks the common multiple is
        // 12 and the weights are 2 and 3. The test for 0 also guards the division; that weight of
        // 1 goes to no blank, but keeps the list in step with the tables.
        each.push_back(weights == QuizWeights::Elements || count == 0 ? 1 : common / count);
    }
    return each;
}

std::string quizBankKey(const QuizSettings& settings, const ViewNormalization& sample)
{
    std::string steps;
    std::vector<int> asked = settings.asked.steps;
    for (const int k : asked) {
        // The symbols come from sample, so it must be a normalization of the settings' own kind
        // and method, or the step numbers would name something else.
        steps += (steps.empty() ? "" : ".") + std::string(sample.steps[k].symbol);
    }
    if (settings.asked.total) steps += (steps.empty() ? "" : ".") + std::string("total");
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    for (char& c : steps) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // FNV-1a, 32 bits, of the course text.
    uint32_t hash = 2166136261u;
    // Xor before multiply is what makes this FNV-1a; the other order gives different keys. The
    // product wraps at 32 bits, as unsigned arithmetic does.
    for (const char c : settings.course) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // Eight hex digits and the closing zero; "%08x" pads, so the key's last part has a fixed
    // length.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
    // Each setting that sets banks apart adds its piece. Exam and element weights show only when
    // they are on, and the course goes in as its hash, so its text need not suit an id.
    return "k" + std::to_string(static_cast<int>(settings.kind)) + "-" + methodName(settings.method) +
           "-" + steps + "-d" + std::to_string(settings.decimals) + (settings.exam ? "-exam" : "") +
           (settings.weights == QuizWeights::Elements ? "-elements" : "") + "-c" + hex;
}

namespace {

// The course text as the bank names itself.
std::string bankCourseName(const QuizSettings& settings)
{
    // An empty course would leave the category level and the questions' titles without a name.
    return settings.course.empty() ? "view-steps" : printableText(settings.course);
}

// A category level's name: "/" apart levels in a category's path, so one in a name is doubled.
std::string categoryLevel(const std::string& name)
{
    std::string level;
    // Only the slashes that quizBankHead writes itself part levels, so a course "A/B" goes in as
    // "A//B" and remains one level.
    for (const char c : name) level += c == '/' ? std::string("//") : std::string(1, c);
    return level;
}

// The normalization of the first exercise of the settings' kind and method: its steps'
// names are every variant's.
ViewNormalization sampleNormalization(const QuizSettings& settings)
{
    const ViewReading reading = parseViewText(exerciseViewFile(0, settings.kind, settings.method), "");
    ViewNormalization n;
    buildNormalization(reading.settings.view, settings.kind, settings.method, n);
    return n;
}

// A question's table: four columns alike, as wide as a blank, so that a printed 0 or 1
// takes a blank's room.
constexpr char TABLE_START[] =
    "<table border=\"1\" style=\"table-layout:fixed;width:32em;text-align:center\">\n";

}  // namespace

std::string quizBankHead(const QuizSettings& settings, int count)
{
    const char* method = methodName(settings.method);
    // The head is written without any variant at hand, so the step symbols are read from a sample
    // view.
    const ViewNormalization sample = sampleNormalization(settings);
    std::string steps;
    for (const int k : settings.asked.steps) steps += (steps.empty() ? "" : " ") + std::string(sample.steps[k].symbol);
    if (settings.asked.total) steps += (steps.empty() ? "" : " ") + std::string("total");
    // The label spells out the settings, so banks of one course made with different settings land
    // in different categories.
    const std::string bank = "kind " + std::to_string(static_cast<int>(settings.kind)) + ", " + method +
                             ", " + steps + ", " + std::to_string(settings.decimals) + " decimals" +
                             (settings.exam ? ", exam" : "") +
                             (settings.weights == QuizWeights::Elements ? ", one point a blank" : "");
    // The category entry comes first because Moodle files the questions after it there. Its note
    // is HTML carried as XML text, so it is escaped twice, for HTML and then for XML; the category
    // path is plain text and is escaped once.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n"
           "  <question type=\"category\">\n    <category>\n      <text>$course$/top/" +
           xmlText(categoryLevel(bankCourseName(settings))) + "/" + xmlText(categoryLevel(bank)) +
           "</text>\n    </category>\n    <info format=\"html\">\n      <text>" +
           xmlText(htmlText(formatText(
               P_("%d view of kind %d, %s method, made by view-steps; each question is one view.",
                  "%d views of kind %d, %s method, made by view-steps; each question is one view.",
                  static_cast<unsigned long>(count)),
               count, static_cast<int>(settings.kind), method))) +
           "</text>\n    </info>\n  </question>\n";
}

std::string quizBankTail()
{
    return "</quiz>\n";
}

std::string quizQuestionXml(const QuizSettings& settings, const QuizVariant& variant, int number,
                            const SharedElements& shared)
{
    const std::string courseName = bankCourseName(settings);
    // The limited value is used for the wording, the cells and the blanks alike, so the decimals a
    // student is told are those the answers are checked by.
    const int decimals = std::clamp(settings.decimals, MIN_QUIZ_DECIMALS, MAX_QUIZ_DECIMALS);
    const char* method = methodName(settings.method);
    // The numbers are worked out from the same view file the question prints, so what the student
    // reads and what the key holds cannot drift apart.
    const ViewReading reading = parseViewText(variant.viewFile, "");
    const ViewSpec& view = reading.settings.view;
    ViewNormalization normalization;
    buildNormalization(view, settings.kind, settings.method, normalization);
    const std::string name = formatText(_("%s: variant %d"), courseName.c_str(), number);

    // Each piece of text, translated ones too, passes through htmlText before it joins the markup.
    // A bare brace would otherwise be read as the start or end of a blank.
    std::string html = "<p><strong>" + htmlText(name) + "</strong></p>\n<p>" +
                       htmlText(formatText(_("Work out the matrices of the normalizing "
                                             "transformation of this view (kind %d, %s "
                                             "method) and type each element rounded to %d "
                                             "decimals; a decimal point or a decimal comma "
                                             "are both fine."),
                                           static_cast<int>(settings.kind), method, decimals)) +
                       "</p>\n<p>" +
                       htmlText(settings.exam ? _("The view, as a view file:")
                                              : _("The view, as a view file (paste it into "
                                                  "view-steps or the page):")) +
                       "</p>\n<pre>" + htmlText(variant.viewFile) + "</pre>\n";
    // The image's address and the attached file below must carry this same name, or Moodle cannot
    // match the picture to its place in the text.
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
    // An exam question gets no link, even when a page address is set. The link joins its keys with
    // "&", so it is escaped as an attribute value.
    if (!settings.pageUrl.empty() && !settings.exam) {
        html += "<p><a href=\"" + htmlText(pageLink(settings.pageUrl, variant.viewFile)) + "\">" +
                htmlText(_("Open this view on the page, its answers hidden")) + "</a></p>\n";
    }
    html += "<p>" + htmlText(totalProductText(normalization)) + " " +
            htmlText(_("The numbers already written are the same in every view of this kind "
                       "and method.")) +
            "</p>\n";
    std::vector<int> asked = settings.asked.steps;
    // The total goes last, as index stepCount, which quizCells and askedHeading are given in place
    // of a step's number.
    if (settings.asked.total) asked.push_back(normalization.stepCount);
    std::vector<std::vector<QuizCell>> tables;
    std::vector<int> blanks;
    // All tables are worked out before any is written, because a blank's weight depends on how
    // many blanks the other tables have.
    for (const int step : asked) {
        tables.push_back(quizCells(view, writtenView(reading.settings), settings.kind,
                                   settings.method, step, decimals, shared));
        blanks.push_back(static_cast<int>(std::count_if(tables.back().begin(), tables.back().end(),
                                                        [](const QuizCell& c) { return c.blank; })));
    }
    const std::vector<long> weights = blankWeights(blanks, settings.weights);
    // asked, tables and weights run in step, so one index picks a table's heading, cells and
    // weight.
    for (size_t t = 0; t < asked.size(); ++t) {
        html += std::string(TABLE_START) + "<caption>" + htmlText(askedHeading(normalization, asked[t])) +
                "</caption>\n<tbody>\n";
        for (int r = 0; r < 4; ++r) {
            html += "<tr>";
            for (int c = 0; c < 4; ++c) {
                const QuizCell& cell = tables[t][static_cast<size_t>(4 * r + c)];
                html += "<td>" +
                        (cell.blank ? clozeBlank(cell, decimals, weights[t]) : htmlText(cell.text)) +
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

    // The name is plain text and is escaped, while the HTML goes into a CDATA section, so the
    // references htmlText wrote reach Moodle as they are.
    std::string xml = "  <question type=\"cloze\">\n    <name>\n      <text>" + xmlText(name) +
                      "</text>\n    </name>\n    <questiontext format=\"html\">\n      <text>" +
                      xmlCdata(html) + "</text>\n";
    if (!variant.picture.empty()) {
        // The picture travels inside the question as base64, within the questiontext element,
        // which is closed only afterwards.
        xml += "      <file name=\"" + pictureName + "\" path=\"/\" encoding=\"base64\">" +
               base64(variant.picture) + "</file>\n";
    }
    // The id number joins the settings' key and the variant's number, so it differs between the
    // variants of one bank and comes out the same when the bank is made again with the same
    // settings.
    return xml + "    </questiontext>\n    <generalfeedback format=\"html\">\n      <text>" +
           xmlCdata(feedback) +
           "</text>\n    </generalfeedback>\n    <penalty>0.3333333</penalty>\n"
           "    <hidden>0</hidden>\n    <idnumber>view-steps-" +
           quizBankKey(settings, normalization) + "-" + std::to_string(number) +
           "</idnumber>\n  </question>\n";
}

std::string quizBankXml(const QuizSettings& settings, const std::vector<QuizVariant>& variants)
{
    // The shared elements depend on kind and method alone, so they are worked out once and handed
    // to each question.
    const SharedElements shared = sharedElements(settings.kind, settings.method);
    std::string xml = quizBankHead(settings, static_cast<int>(variants.size()));
    for (size_t v = 0; v < variants.size(); ++v) {
        // Variants are numbered from 1, and the number goes into the title, the picture's name and
        // the id, so reordering the variants changes all three.
        xml += quizQuestionXml(settings, variants[v], static_cast<int>(v) + 1, shared);
    }
    return xml + quizBankTail();
}
