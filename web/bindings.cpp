// The page's entry points into the core, called from JavaScript through cwrap. The page
// holds one view at a time: the last one read without errors. Every returned text lives
// until the next call.
#include "core.h"
#include "exercise.h"
#include "pictures.h"

#include <emscripten/emscripten.h>

#include <string>

namespace {

PageView current = builtInPageView();     // the last good view
PageTexts shown = pageTexts(current);    // its reports, explanation and warnings
ViewDrawing drawing = drawView(current.settings.view, current.settings.kind,
                               current.settings.method);  // and its pictures
std::string errors;                      // the last reading's errors, one per line
std::string result;                      // the text handed back by the last call

// Makes view the current one if it has no errors; returns how many it has.
int adopt(const PageView& view)
{
    errors.clear();
    for (const std::string& e : view.errors) errors += e + "\n";
    if (view.errors.empty()) {
        current = view;
        shown = pageTexts(current);
        drawing = drawView(current.settings.view, current.settings.kind, current.settings.method);
    }
    return static_cast<int>(view.errors.size());
}

const char* handBack(std::string text)
{
    result = std::move(text);
    return result.c_str();
}

}  // namespace

extern "C" {

// Reads a query ("vrp=16,0,54&...&kind=3&method=documented"); see readViewQuery.
EMSCRIPTEN_KEEPALIVE int vs_read_query(const char* query) { return adopt(readViewQuery(query)); }

// Reads a pasted view file; see readPastedView.
EMSCRIPTEN_KEEPALIVE int vs_read_file(const char* text) { return adopt(readPastedView(text)); }

// The errors of the last reading, one per line.
EMSCRIPTEN_KEEPALIVE const char* vs_errors() { return errors.c_str(); }

// The current view as a query, every number the shortest text that reads back the same.
EMSCRIPTEN_KEEPALIVE const char* vs_query() { return handBack(viewQuery(current.settings)); }

// The current view's reports, what --explain adds, and its warnings, one per line.
EMSCRIPTEN_KEEPALIVE const char* vs_reports() { return shown.reports.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* vs_explain() { return shown.explain.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* vs_warnings() { return shown.warnings.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* vs_latex() { return handBack(pageLatex(current)); }
EMSCRIPTEN_KEEPALIVE const char* vs_json() { return handBack(pageJson(current)); }
EMSCRIPTEN_KEEPALIVE const char* vs_view_file() { return handBack(viewFileText(current.settings)); }

// view-steps --exercise SEED --kind KIND --method (0 documented, 1 textbook).
EMSCRIPTEN_KEEPALIVE const char* vs_exercise(unsigned seed, int kind, int textbook)
{
    return handBack(exerciseViewFile(seed, kind, textbook ? NormalizationMethod::Textbook
                                                          : NormalizationMethod::Documented));
}

// view-steps --check for the current view; the text, then 1 as its last byte when every
// step was given and correct, 0 otherwise.
EMSCRIPTEN_KEEPALIVE const char* vs_check(const char* answers)
{
    const PageCheck check = checkPageAnswers(current, answers);
    return handBack(check.text + (check.allCorrect ? "1" : "0"));
}

// How many stages the current view has, the world included.
EMSCRIPTEN_KEEPALIVE int vs_stage_count() { return static_cast<int>(drawing.stages.size()); }

// The orbit panel of the stage at position (see stageAt), fitted to width x height pixels
// with screen units of unit pixels; see panelJson.
EMSCRIPTEN_KEEPALIVE const char* vs_orbit_panel(double position, double yaw, double pitch,
                                                double zoom, double width, double height,
                                                double unit)
{
    PanelRequest request;
    request.projection = Projection::Orbit;
    request.yaw = yaw;
    request.pitch = pitch;
    request.zoom = zoom;
    return handBack(panelJson(stageAt(drawing, position), request, width, height, unit));
}

// The inks' styles; see inksJson.
EMSCRIPTEN_KEEPALIVE const char* vs_inks() { return handBack(inksJson()); }

}  // extern "C"
