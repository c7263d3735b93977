#include "core.h"

#include "check.h"
#include "diagnose.h"
#include "explain.h"
#include "formats.h"
#include "scene.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace {

// What view-steps --check allows when no --tolerance is given.
constexpr double CHECK_TOLERANCE = 0.0000015;

// The name messages give the pasted text; see pageMessages.
const char PASTED_NAME[] = "line";

// The reader's "NAME:LINE: message" as "line LINE: message", and "NAME: message" (about the
// text as a whole) as the message alone.
std::vector<std::string> pageMessages(const std::vector<std::string>& errors)
{
    const std::string prefix = std::string(PASTED_NAME) + ":";
    std::vector<std::string> out;
    for (const std::string& e : errors) {
        if (e.compare(0, prefix.size(), prefix) != 0) {
            out.push_back(e);
        } else if (e.size() > prefix.size() && e[prefix.size()] == ' ') {
            out.push_back(e.substr(prefix.size() + 1));
        } else {
            out.push_back(std::string(PASTED_NAME) + " " + e.substr(prefix.size()));
        }
    }
    return out;
}

const char* methodName(NormalizationMethod method)
{
    return method == NormalizationMethod::Textbook ? "textbook" : "documented";
}

// The shortest text that reads back as the same float, as the JSON form writes it, with a
// whole number's ".0" dropped: 28.2, 16, -0.5, 1e+20.
std::string numberText(float value)
{
    using FloatJson = nlohmann::basic_json<std::map, std::vector, std::string, bool,
                                           std::int64_t, std::uint64_t, float>;
    std::string text = FloatJson(value).dump();
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) {
        text.resize(text.size() - 2);
    }
    return text;
}

// The values of key in view, in file order.
std::vector<float> settingValues(ViewKey key, const ViewSpec& v)
{
    switch (key) {
    case KEY_VRP: return {v.vrp.x, v.vrp.y, v.vrp.z};
    case KEY_VPN: return {v.vpn.x, v.vpn.y, v.vpn.z};
    case KEY_VUP: return {v.vup.x, v.vup.y, v.vup.z};
    case KEY_PRP: return {v.prp.x, v.prp.y, v.prp.z};
    case KEY_WINDOW: return {v.window.umin, v.window.umax, v.window.vmin, v.window.vmax};
    case KEY_FRONT: return {v.front};
    case KEY_BACK: return {v.back};
    default: return {};
    }
}

std::string joined(const std::vector<float>& values, const char* separator)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        text += (i > 0 ? separator : "") + numberText(values[i]);
    }
    return text;
}

std::string lines(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& line : list) text += line + "\n";
    return text;
}

// One "key=value" of a query into view; errors as "key: message".
void readQueryPair(std::string_view key, std::string_view value, PageView& view)
{
    const std::string name(key);
    if (key == "method") {
        if (std::optional<NormalizationMethod> method = parseMethod(value)) {
            view.settings.method = *method;
        } else {
            view.errors.push_back("method: unknown method \"" + std::string(value) +
                                  "\", use documented or textbook");
        }
        return;
    }
    if (key == "kind") {
        if (std::optional<ProjectionKind> kind = parseProjectionKind(value)) {
            view.settings.kind = *kind;
        } else {
            view.errors.push_back("kind: unknown kind \"" + std::string(value) +
                                  "\", use 1, 2, 3, parallel, perspective or "
                                  "perspective-to-parallel");
        }
        return;
    }
    for (int k = 0; k < KEY_KIND; ++k) {
        const auto viewKey = static_cast<ViewKey>(k);
        if (key != viewKeyName(viewKey)) continue;
        float values[4] = {};
        std::vector<std::string> errors =
            parseNumberList(value, viewKeyArity(viewKey), name, values);
        if (errors.empty()) {
            storeViewSetting(viewKey, values, view.settings.view);
            view.settings.given[k] = true;
        }
        view.errors.insert(view.errors.end(), errors.begin(), errors.end());
        return;
    }
    std::string message = "unknown key \"" + name + "\"";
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

PageView readViewQuery(std::string_view query)
{
    PageView view = builtInPageView();
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            view.errors.push_back("\"" + std::string(pair) + "\": no value, write key=value");
            continue;
        }
        readQueryPair(pair.substr(0, equals), pair.substr(equals + 1), view);
    }
    return view;
}

PageView readPastedView(std::string_view text)
{
    ViewReading reading = parseViewText(text, PASTED_NAME);
    return {reading.settings, pageMessages(reading.errors)};
}

std::string viewQuery(const ViewSettings& settings)
{
    std::string query;
    for (int k = 0; k < KEY_KIND; ++k) {
        const auto key = static_cast<ViewKey>(k);
        query += std::string(viewKeyName(key)) + "=" + joined(settingValues(key, settings.view), ",") + "&";
    }
    return query + "kind=" + std::to_string(settings.kind) + "&method=" +
           methodName(settings.method);
}

std::string viewFileText(const ViewSettings& settings)
{
    std::string text = "# view-steps view\n";
    for (int k = 0; k < KEY_KIND; ++k) {
        const auto key = static_cast<ViewKey>(k);
        std::string name = viewKeyName(key);
        name.resize(8, ' ');
        text += name + joined(settingValues(key, settings.view), " ") + "\n";
    }
    return text + "kind    " + std::to_string(settings.kind) + "\nmethod  " +
           methodName(settings.method) + "\n";
}

PageTexts pageTexts(const PageView& page)
{
    const ViewSpec& view = page.settings.view;
    const ProjectionKind kind = page.settings.kind;
    ViewNormalization n;
    buildNormalization(view, kind, page.settings.method, n);
    PageTexts texts;
    texts.reports = viewNormalizationText(n);
    texts.explain = explainNormalization(view, kind, page.settings.method, n);
    texts.warnings = lines(viewWarnings(view, kind, page.settings.method, n));
    return texts;
}

std::string pageLatex(const PageView& page)
{
    ViewNormalization n;
    buildNormalization(page.settings.view, page.settings.kind, page.settings.method, n);
    return latexReport(n, page.settings.kind, page.settings.method);
}

std::string pageJson(const PageView& page)
{
    ViewNormalization n;
    buildNormalization(page.settings.view, page.settings.kind, page.settings.method, n);
    return jsonReport(page.settings.view, n, page.settings.kind, page.settings.method);
}

PageCheck checkPageAnswers(const PageView& page, std::string_view answers)
{
    ViewNormalization n;
    buildNormalization(page.settings.view, page.settings.kind, page.settings.method, n);
    const AnswerReading reading = parseAnswers(answers, PASTED_NAME, reportTitles(n));
    if (!reading.errors.empty()) {
        return {lines(pageMessages(reading.errors)), false};
    }
    if (reading.answers.empty()) {
        return {"no answers in it\n", false};
    }
    const CheckResult result = checkAnswers(reading.answers, n, page.settings.view,
                                            page.settings.kind, page.settings.method, CHECK_TOLERANCE);
    return {lines(result.lines), result.allCorrect};
}
