// The page's entry points into the core, called from JavaScript through cwrap. The page
// holds one view at a time: the last one read without errors. Every returned text lives
// until the next call.
#include "asked_steps.h"
#include "core.h"
#include "exercise.h"
#include "explain.h"
#include "explorer_band.h"
#include "explorer_state.h"
#include "float_json.h"
#include "i18n.h"
#include "opengl_terms.h"
#include "pictures.h"
#include "sheet_svg.h"
#include "check.h"

#include <emscripten/emscripten.h>

#include <string>
#include <string_view>

namespace {

PageView current = builtInPageView();     // the last good view
PageTexts shown = pageTexts(current);    // its reports, explanation and warnings
ViewDrawing drawing = drawView(current.settings.view, current.settings.kind,
                               current.settings.method);  // and its pictures
// The canvas's keys, camera and stage: the explorer's state machine, on the current view.
ExplorerState explorer = startExplorer(current.settings.view, current.settings.kind,
                                       current.settings.method);
std::string errors;                      // the last reading's errors, one per line
std::string result;                      // the text handed back by the last call
std::vector<PageEntry> entries;          // the entries gathered for vs_read_entries
std::string checkedRight;                // the titles the last check graded right, one a line
int checkedWrong = 0;                    // and how many steps it graded wrong

// Makes view the current one if it has no errors; returns how many it has.
int adopt(const PageView& view)
{
    errors.clear();
    for (const std::string& e : view.errors) errors += e + "\n";
    if (view.errors.empty()) {
        current = view;
        shown = pageTexts(current);
        drawing = drawView(current.settings.view, current.settings.kind, current.settings.method);
        explorer.view = current.settings.view;
        explorer.kind = current.settings.kind;
        explorer.method = current.settings.method;
        explorer.stage = std::min(explorer.stage, static_cast<int>(drawing.stages.size()) - 1);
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

// The texts from the page come as bytes and their length: a NUL byte is read as the
// command reads it, not taken for the end.

// Reads a query ("vrp=16,0,54&...&kind=3&method=documented"); see readViewQuery.
EMSCRIPTEN_KEEPALIVE int vs_read_query(const char* query, int length)
{
    return adopt(readViewQuery(std::string_view(query, static_cast<size_t>(length))));
}

// The fields' entries, each value apart: vs_add_entry gathers them (has_value 0 for a key
// without "="), vs_read_entries reads them as a query's pairs (see readViewEntries) and
// makes the view current when apply is 1 and it has no errors; returns how many it has.
EMSCRIPTEN_KEEPALIVE void vs_add_entry(const char* key, int keyLength, const char* value,
                                       int valueLength, int hasValue)
{
    PageEntry entry{std::string(key, static_cast<size_t>(keyLength)), std::nullopt};
    if (hasValue) entry.value = std::string(value, static_cast<size_t>(valueLength));
    entries.push_back(std::move(entry));
}
EMSCRIPTEN_KEEPALIVE int vs_read_entries(int apply)
{
    PageView view = readViewEntries(entries);
    entries.clear();
    if (apply) return adopt(view);
    errors.clear();
    for (const std::string& e : view.errors) errors += e + "\n";
    return static_cast<int>(view.errors.size());
}

// The errors of text as the one number of a field of key, one per line; see fieldErrors.
EMSCRIPTEN_KEEPALIVE const char* vs_field_errors(const char* key, const char* text, int length)
{
    std::string out;
    for (const std::string& e : fieldErrors(key, std::string_view(text, static_cast<size_t>(length)))) {
        out += e + "\n";
    }
    return handBack(out);
}

// Reads a pasted view file; see readPastedView.
EMSCRIPTEN_KEEPALIVE int vs_read_file(const char* text, int length)
{
    return adopt(readPastedView(std::string_view(text, static_cast<size_t>(length))));
}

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
EMSCRIPTEN_KEEPALIVE const char* vs_view_file()
{
    const ViewSettings& s = current.settings;
    return handBack(viewFileText(writtenView(s), s.kind, s.method, "view-steps view"));
}

// view-steps --exercise SEED --kind KIND --method (0 documented, 1 textbook).
EMSCRIPTEN_KEEPALIVE const char* vs_exercise(unsigned seed, int kind, int textbook)
{
    return handBack(exerciseWithProduct(exerciseViewFile(
        seed, kind, textbook ? NormalizationMethod::Textbook : NormalizationMethod::Documented)));
}

// What the current view's total is the product of, and M where no step shows it (the
// documented kind 3): the sentence the exercise mode shows above the steps asked.
EMSCRIPTEN_KEEPALIVE const char* vs_total_product()
{
    const ViewSettings& s = current.settings;
    ViewNormalization n;
    buildNormalization(s.view, s.kind, s.method, n);
    return handBack(totalProductText(n));
}

// view-steps --check for the current view; the text, then 1 as its last byte when every
// step was given and correct, 0 otherwise.
EMSCRIPTEN_KEEPALIVE const char* vs_check(const char* answers, int length)
{
    const PageCheck check =
        checkPageAnswers(current, std::string_view(answers, static_cast<size_t>(length)));
    checkedRight.clear();
    for (const std::string& title : check.rightTitles) checkedRight += title + "\n";
    checkedWrong = check.wrongCount;
    return handBack(check.text + (check.allCorrect ? "1" : "0"));
}

// The titles of the steps the last check graded right, as printed, one a line.
EMSCRIPTEN_KEEPALIVE const char* vs_checked_right() { return checkedRight.c_str(); }

// How many steps the last check graded wrong.
EMSCRIPTEN_KEEPALIVE int vs_checked_wrong() { return checkedWrong; }

// The fewest decimals the check holds a value to.
EMSCRIPTEN_KEEPALIVE int vs_floor_decimals() { return Acceptance{}.floorDecimals; }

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

// The OpenGL section for the view of a query (see readViewQuery), not made current: the C
// calls, the JavaScript calls and OpenGL's warnings (see pageOpenGl), apart by form feeds;
// an empty text when the query has errors.
EMSCRIPTEN_KEEPALIVE const char* vs_opengl(const char* query, int length)
{
    const PageView view = readViewQuery(std::string_view(query, static_cast<size_t>(length)));
    if (!view.errors.empty()) return handBack("");
    const PageOpenGl gl = pageOpenGl(view);
    return handBack(gl.c + "\f" + gl.js + "\f" + gl.warnings);
}

// The world's picture through P·V for the view of a query (openGlStage), in the orbit
// camera's starting pose, fitted to width x height pixels with screen units of unit pixels;
// see panelJson. An empty text when the query has errors.
EMSCRIPTEN_KEEPALIVE const char* vs_opengl_panel(const char* query, int length, double width,
                                                 double height, double unit)
{
    const PageView view = readViewQuery(std::string_view(query, static_cast<size_t>(length)));
    if (!view.errors.empty()) return handBack("");
    const ViewSettings& s = view.settings;
    const ViewDrawing textbook = drawView(s.view, s.kind, NormalizationMethod::Textbook);
    PanelRequest request;
    request.projection = Projection::Orbit;
    request.yaw = DEFAULT_ORBIT_YAW;
    request.pitch = DEFAULT_ORBIT_PITCH;
    request.viewAxes = false;
    return handBack(panelJson(openGlStage(textbook, openGlView(s.view, s.kind).product), request,
                              width, height, unit));
}

// The inks' styles; see inksJson.
EMSCRIPTEN_KEEPALIVE const char* vs_inks() { return handBack(inksJson()); }

// The sheet of every stage of the current view as SVG, width units wide.
EMSCRIPTEN_KEEPALIVE const char* vs_sheet_svg(double width)
{
    const ViewSettings& s = current.settings;
    // The method by the name a view file gives it, never translated, as the command's sheet.
    const std::string heading = formatText(_("view-steps: kind %d, %s method"), s.kind,
                                           methodName(s.method));
    return handBack(sheetSvg(drawing, heading, width));
}

// A key pressed on the canvas (key: a Key's number; character for Key::Character), at
// now seconds. Applies a changed view as a reading does. JSON: {"change", "viewChanged",
// "action": "none" | "write-view" | "write-sheet" | "quit"}.
EMSCRIPTEN_KEEPALIVE const char* vs_key(int key, int character, int shift, double now)
{
    const KeyOutcome outcome =
        pressKey(explorer, KeyPress{static_cast<Key>(key), static_cast<char>(character), shift != 0}, now);
    explorer = outcome.state;
    if (outcome.viewChanged) {
        PageView view = current;
        view.settings.view = explorer.view;
        view.settings.kind = explorer.kind;
        view.settings.method = explorer.method;
        adopt(view);
    }
    const char* const actions[] = {"none", "write-view", "write-sheet", "quit"};
    const FloatJson out = {{"change", outcome.change},
                           {"viewChanged", outcome.viewChanged},
                           {"action", actions[static_cast<int>(outcome.action)]}};
    return handBack(out.dump());
}

// The camera after a drag of (dx, dy) pixels or wheel notches (up positive).
EMSCRIPTEN_KEEPALIVE void vs_drag(double dx, double dy) { explorer.camera = orbitDrag(explorer.camera, dx, dy); }
EMSCRIPTEN_KEEPALIVE void vs_zoom(int notches) { explorer.camera = orbitZoom(explorer.camera, notches); }

// The current view becomes the one the explorer's r key returns to.
EMSCRIPTEN_KEEPALIVE void vs_mark_start()
{
    explorer.startView = current.settings.view;
    explorer.startKind = current.settings.kind;
    explorer.startMethod = current.settings.method;
}

// The slider moved to a stage: the explorer's keys go on from there.
EMSCRIPTEN_KEEPALIVE void vs_set_stage(int stage)
{
    explorer.stage = std::max(0, std::min(stage, static_cast<int>(drawing.stages.size()) - 1));
    explorer.morphing = false;
}

// The canvas's state at now seconds: {"position" (the slider's: the stage, or the morph
// into it while one plays), "morphing", "yaw", "pitch", "zoom", "band": the explorer's
// band as lines of [text, "text" | "selected" | "warning"] spans, columns wide}. With
// hidden 1 (an exercise's answers withheld) the band has no matrix and no verdict.
EMSCRIPTEN_KEEPALIVE const char* vs_canvas_state(double now, int columns, int hidden)
{
    const double progress = morphProgress(explorer, now);
    const bool morphing = explorer.morphing && progress < 1;
    const StageDrawing& stage = drawing.stages[static_cast<size_t>(explorer.stage)];
    const ShownStage shownStage{stage.title, stage.product, stage.matrix,
                                static_cast<int>(drawing.stages.size()) - 1, hidden == 0};
    ViewNormalization n;
    buildNormalization(current.settings.view, current.settings.kind, current.settings.method, n);
    const std::string verdict =
        hidden ? std::string()
               : explainVerdict(current.settings.view, current.settings.kind,
                                current.settings.method, n);
    std::vector<std::string> warnings;
    for (size_t at = 0; at < shown.warnings.size();) {
        const size_t end = shown.warnings.find('\n', at);
        warnings.push_back(shown.warnings.substr(at, end - at));
        at = end + 1;
    }
    const char* const inks[] = {"text", "selected", "warning"};
    FloatJson band = FloatJson::array();
    for (const BandLine& line : explorerBand(explorer, shownStage, verdict, warnings, columns)) {
        FloatJson spans = FloatJson::array();
        for (const BandSpan& span : line) spans.push_back({span.text, inks[static_cast<int>(span.ink)]});
        band.push_back(spans);
    }
    const FloatJson out = {
        {"position", morphing ? explorer.stage - 1 + progress : explorer.stage},
        {"morphing", morphing},
        {"yaw", explorer.camera.yaw},
        {"pitch", explorer.camera.pitch},
        {"zoom", explorer.camera.zoom},
        {"band", band}};
    return handBack(out.dump());
}

// The kinds and the methods the page offers, in the language of the core's texts, a line
// each: "kind\t1\t1 (parallel)\t1\tparallel", "method\tdocumented\tdocumented\tdocumented":
// the key, the value its field holds, what the choice shows, then every name a link may
// give it.
EMSCRIPTEN_KEEPALIVE const char* vs_choices()
{
    std::string text;
    for (const KindName& k : KIND_NAMES) {
        text += formatText("kind\t%s\t%s\t%s\t%s\n", k.number, kindLabel(k.kind), k.number, k.name);
    }
    for (const char* name : METHOD_NAMES) text += formatText("method\t%s\t%s\t%s\n", name, name, name);
    return handBack(text);
}

// The language of the core's texts, "es" or "en"; the current view's texts are made again.
EMSCRIPTEN_KEEPALIVE void setLanguage(const char* lang)
{
    chooseLanguage(lang);
    shown = pageTexts(current);
}

}  // extern "C"
