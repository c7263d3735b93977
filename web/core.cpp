/*
 * Turns a view, given as a query, as separate entries or as pasted text, into settings plus a list
 * of errors, and turns settings back into a query or into the texts to show. Queries are cut into
 * entries, and each entry is applied on top of the built-in view, so later entries override
 * earlier ones and an error does not stop the rest from being read. The output functions keep no
 * state between calls: those that need the normalization build it afresh from the view, kind and
 * method. Answer checking also builds it first, because it supplies the titles the answers are
 * read against.
 */
#include "core.h"

#include "check.h"
#include "diagnose.h"
#include "explain.h"
#include "explorer_state.h"
#include "quote.h"
#include "formats.h"
#include "opengl_explain.h"
#include "scene.h"
#include "i18n.h"


// What an edit does not spend its time in (a check, a pasted file, reading the fields'
// twenty values) is compiled for size in this file compiled for speed: the page's weight
// stays within its budget.
#if defined(__clang__)
#define FOR_SIZE __attribute__((minsize))
#else
#define FOR_SIZE
#endif

namespace {

// The name messages give the pasted text; see pageMessages.
const char PASTED_NAME[] = "line";

// The reader's "NAME:LINE: message" as "line LINE: message" in the language's words, and
// "NAME: message" (about the text as a whole) as the message alone.
FOR_SIZE std::vector<std::string> pageMessages(const std::vector<std::string>& errors)
{
    // This must be the name handed to parseViewText and parseAnswers, since the prefix is how
    // their messages are recognised. With "line:5: bad", the search for ": " starts at index 5 and
    // finds index 6, giving number "5" and message "bad".
    const std::string prefix = std::string(PASTED_NAME) + ":";
    std::vector<std::string> out;
    for (const std::string& e : errors) {
        const size_t colon = e.find(": ", prefix.size());
        if (e.compare(0, prefix.size(), prefix) != 0) {
            // A message without the prefix passes through unchanged, so there is exactly one
            // output per input, in the same order.
            out.push_back(e);
        } else if (e.size() > prefix.size() && e[prefix.size()] == ' ') {
            // Tested before the colon, because a message about the whole text may itself contain
            // ": " and would otherwise be cut there as if it began with a line number.
            out.push_back(e.substr(prefix.size() + 1));
        } else if (colon != std::string::npos) {
            const std::string number = e.substr(prefix.size(), colon - prefix.size());
            out.push_back(formatText(_("line %s: %s"), number.c_str(), e.c_str() + colon + 2));
        } else {
            out.push_back(std::string(PASTED_NAME) + " " + e.substr(prefix.size()));
        }
    }
    return out;
}

// Every entry ends in a newline, the last included; an empty list gives an empty string.
FOR_SIZE std::string lines(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& line : list) text += line + "\n";
    return text;
}

// One "key=value" of a query into view; errors as "key: message".
FOR_SIZE void readQueryPair(std::string_view key, std::string_view value, PageView& view)
{
    const std::string name(key);
    if (key == "method") {
        if (std::optional<NormalizationMethod> method = parseMethod(value)) {
            view.settings.method = *method;
        } else {
            view.errors.push_back("method: " + unknownMethodText(value));
        }
        return;
    }
    if (key == "kind") {
        if (std::optional<ProjectionKind> kind = parseProjectionKind(value)) {
            view.settings.kind = *kind;
        } else {
            view.errors.push_back("kind: " + unknownKindText(value));
        }
        return;
    }
    // The keys below KEY_KIND are the ones holding lists of numbers; kind and method have returned
    // by now.
    for (int k = 0; k < KEY_KIND; ++k) {
        const auto viewKey = static_cast<ViewKey>(k);
        if (key != viewKeyName(viewKey)) continue;
        // Four slots, so no key's arity may exceed four.
        float values[4] = {};
        double written[4] = {};
        std::vector<std::string> errors =
            parseNumberList(value, viewKeyArity(viewKey), name, values, written);
        // Values are stored only when the whole list parsed, so a bad value leaves the earlier
        // setting and its given flag as they were.
        if (errors.empty()) {
            storeViewSetting(viewKey, values, written, view.settings);
            view.settings.given[k] = true;
        }
        view.errors.insert(view.errors.end(), errors.begin(), errors.end());
        return;
    }
    std::string message = "unknown key " + quotedText(key);
    if (std::string near = nearestViewKey(key); !near.empty()) {
        message += ", did you mean " + near + "?";
    }
    view.errors.push_back(message);
}

}  // namespace

PageView builtInPageView()
{
    PageView view;
    view.settings.view = HOUSE_VIEW;
    return view;
}

FOR_SIZE PageView readViewQuery(std::string_view query)
{
    std::vector<PageEntry> entries;
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        // After the last pair this is one past the query's size, which ends the loop.
        start = end + 1;
        // Skips the gaps left by a leading or doubled "&".
        if (pair.empty()) continue;
        // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c".
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            // Kept distinct from "key=", whose empty value goes on to that key's parser.
            entries.push_back({std::string(pair), std::nullopt});
        } else {
            entries.push_back({std::string(pair.substr(0, equals)), std::string(pair.substr(equals + 1))});
        }
    }
    return readViewEntries(entries);
}

FOR_SIZE PageView readViewEntries(const std::vector<PageEntry>& entries)
{
    PageView view = builtInPageView();
    for (const PageEntry& entry : entries) {
        if (!entry.value) {
            view.errors.push_back(quotedText(entry.key) + ": no value, write key=value");
        } else {
            readQueryPair(entry.key, *entry.value, view);
        }
    }
    return view;
}

FOR_SIZE std::vector<std::string> fieldErrors(std::string_view key, std::string_view text)
{
    // Needed only as a place for the parser to write; the number is dropped.
    float value = 0;
    return parseNumberList(text, 1, std::string(key), &value);
}

FOR_SIZE PageView readPastedView(std::string_view text)
{
    ViewReading reading = parseViewText(text, PASTED_NAME);
    // The settings are returned even when there are errors, so callers must look at the errors
    // first.
    return {reading.settings, pageMessages(reading.errors)};
}

FOR_SIZE std::string viewQuery(const ViewSettings& settings)
{
    // The explorer's numbers run in file order, key by key.
    const WrittenView written = writtenView(settings);
    std::string query;
    int index = 0;
    for (int k = 0; k < KEY_KIND; ++k) {
        const auto key = static_cast<ViewKey>(k);
        query += std::string(k == 0 ? "" : "&") + viewKeyName(key) + "=";
        // index is not reset between keys: if the first key takes three numbers, the second starts
        // at written.number[3]. The ViewKey order must therefore match the order in writtenView.
        for (int i = 0; i < viewKeyArity(key); ++i, ++index) {
            query += (i == 0 ? "" : ",") + shortestDecimal(written.number[index]);
        }
    }
    return query + "&kind=" + std::to_string(settings.kind) + "&method=" +
           methodName(settings.method);
}

PageTexts pageTexts(const PageView& page)
{
    const ViewSpec& view = page.settings.view;
    const ProjectionKind kind = page.settings.kind;
    ViewNormalization n;
    // Fills n, which all three texts below read, so it has to come first.
    buildNormalization(view, kind, page.settings.method, n);
    PageTexts texts;
    texts.reports = viewNormalizationText(n);
    texts.explain = explainNormalization(view, kind, page.settings.method, n);
    texts.warnings = lines(viewWarnings(view, kind, page.settings.method, n));
    return texts;
}

FOR_SIZE std::string pageLatex(const PageView& page)
{
    ViewNormalization n;
    buildNormalization(page.settings.view, page.settings.kind, page.settings.method, n);
    return latexReport(n, page.settings.kind, page.settings.method);
}

FOR_SIZE std::string pageJson(const PageView& page)
{
    ViewNormalization n;
    buildNormalization(page.settings.view, page.settings.kind, page.settings.method, n);
    return jsonReport(page.settings.view, n, page.settings.kind, page.settings.method);
}

FOR_SIZE PageOpenGl pageOpenGl(const PageView& page)
{
    const ViewSettings& s = page.settings;
    // The method plays no part here; only the view and kind are used.
    const OpenGlView gl = openGlView(s.view, s.kind);
    return {openGlCallsC(gl), openGlCallsJs(gl), lines(openGlWarnings(s.view, s.kind))};
}

FOR_SIZE PageCheck checkPageAnswers(const PageView& page, std::string_view answers)
{
    ViewNormalization n;
    buildNormalization(page.settings.view, page.settings.kind, page.settings.method, n);
    // Each early return gives text ending in a newline, allCorrect false, no titles and a wrong
    // count of zero.
    if (const std::string problem = keyProblem(page.settings.view, n, page.settings.method); !problem.empty()) {
        return {problem + "\n", false, {}, 0};
    }
    const AnswerReading reading = parseAnswers(answers, PASTED_NAME, reportTitles(n));
    if (reading.fileErrors > 0) {
        return {lines(pageMessages(reading.errors)), false, {}, 0};
    }
    if (reading.answers.empty()) {
        return {std::string(_("no answers in it")) + "\n", false, {}, 0};
    }
    // A step's row that cannot be read is named by its line, as the page names them.
    std::vector<AnsweredMatrix> answered = reading.answers;
    for (AnsweredMatrix& a : answered) {
        // front() always exists, as pageMessages returns one message for the one passed in.
        if (!a.problem.empty()) a.problem = pageMessages({a.problem}).front();
    }
    const WrittenView written = writtenView(page.settings);
    const CheckResult result = checkAnswers(answered, n, written, page.settings.kind,
                                            page.settings.method, Acceptance{});
    PageCheck check{lines(result.lines), result.allCorrect, {}, 0};
    for (const StepCheck& step : result.steps) {
        // A step with any other verdict enters neither the titles nor the count, so a wrongCount
        // of zero does not mean that all steps were correct; allCorrect tells that.
        if (step.verdict == Verdict::Correct) check.rightTitles.push_back(step.title);
        if (step.verdict == Verdict::Wrong) ++check.wrongCount;
    }
    return check;
}
