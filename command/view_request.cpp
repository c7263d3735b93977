/*
 * Turns the parsed options into one view to work on, then into its normalization and, on request,
 * a drawn sheet. Settings are layered: the file or the built-in view first, single flags over it,
 * with errors gathered in the Request instead of ending the reading. openView prints those errors
 * or builds the normalization, and drawSheet needs the Request and normalization that a successful
 * openView leaves. The drawing itself sits in a module loaded only once a sheet is asked for and
 * its path clashes with nothing.
 */
#include "view_request.h"

#include "diagnose.h"
#include "i18n.h"
#include "module_loader.h"
#include "output_plan.h"
#include "mode_support.h"
#include "quote.h"
#include "scene.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// The narrowest sheet whose row titles still fit at the smallest text.
constexpr int MIN_SHEET_WIDTH = 600;
constexpr int MAX_SHEET_WIDTH = 8000;

// The file's last path component, for the window title.
std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "views/a.txt" gives "a.txt"; a path without a slash comes back whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The view's name for a sheet's title: q.name, with ", edited" once a flag has changed any of
// the eighteen numbers (bit for bit, as the explorer counts its edits).
std::string titleName(const Request& q)
{
    // 18 floats and no padding, so memcmp sees only the numbers. Bit comparison makes 0 and -0
    // differ, while a flag repeating the file's own value leaves the title unchanged.
    static_assert(sizeof(ViewSpec) == 18 * sizeof(float), "ViewSpec is its eighteen floats");
    if (std::memcmp(&q.unedited, &q.settings.view, sizeof(ViewSpec)) == 0) return q.name;
    return formatText(_("%s, edited"), q.name.c_str());
}

}  // namespace

Request readRequest(const Options& o)
{
    Request q;
    if (o.file.empty()) {
        // house-viewer's own view, so that both print the same bytes.
        q.settings.view = HOUSE_VIEW;
        q.name = _("built-in");
        // Unlike the name, the stem is not translated, so written files are called the same in
        // every language.
        q.stem = "built-in";
    } else {
        const std::string shown = o.file == "-" ? standardInputName() : printableText(o.file);
        // Flags may complete the file: a key they give is not missing from it.
        bool supplied[KEY_COUNT] = {};
        for (int k = 0; k < KEY_KIND; ++k) supplied[k] = !viewField(o, k).empty();
        ViewReading reading = readViewFile(o.file, shown, supplied);
        q.settings = reading.settings;
        // From here on q.method is the one in force: --method changes this copy and leaves
        // settings.method as the file gave it.
        q.method = reading.settings.method;
        q.errors = reading.errors;
        q.name = o.file == "-" ? standardInputName() : printableText(baseName(o.file));
        q.stem = o.file == "-" ? "stdin" : q.name;
    }
    // Flags override single fields, of the file or of the built-in view.
    q.unedited = q.settings.view;
    // The unedited copy has to be taken before this loop, or titleName would never find a
    // difference.
    for (int k = 0; k < KEY_KIND; ++k) {
        const auto key = static_cast<ViewKey>(k);
        if (viewField(o, k).empty()) continue;
        float values[4] = {};
        double written[4] = {};
        const std::string flag = std::string("--") + viewKeyName(key);
        std::vector<std::string> errors =
            parseNumberList(viewField(o, k), viewKeyArity(key), flag, values, written);
        // A flag with errors stores nothing, and the loop goes on so that one run reports the
        // mistakes in the other flags too.
        if (errors.empty()) {
            storeViewSetting(key, values, written, q.settings);
        }
        q.errors.insert(q.errors.end(), errors.begin(), errors.end());
    }
    kindFlag(o.kind, q.settings.kind, q.errors);
    methodFlag(o.method, q.method, q.errors);
    if (!o.stages.empty() && sheetFormatOf(o.stages) == SheetFormat::Unknown) {
        q.errors.push_back(
            formatText(_("--stages: unknown extension in %s, use .png, .svg or .pdf"),
                       quotedText(o.stages).c_str()));
    }
    if (!o.size.empty()) {
        int width = 0;
        const char* first = o.size.data();
        const char* last = first + o.size.size();
        const auto parsed = std::from_chars(first, last, width);
        // from_chars stops at the first character that is no digit: "1500px" parses as 1500 but
        // leaves "px", so the end must be reached as well. Both limits are themselves accepted.
        if (parsed.ec != std::errc() || parsed.ptr != last || width < MIN_SHEET_WIDTH ||
            width > MAX_SHEET_WIDTH) {
            q.errors.push_back(formatText(_("--size: %s is not a sheet width, use %d to %d"),
                                          quotedText(o.size).c_str(), MIN_SHEET_WIDTH,
                                          MAX_SHEET_WIDTH));
        } else {
            q.sheetWidth = width;
        }
    }
    if (!o.paper.empty()) {
        if (const Paper* paper = paperNamed(o.paper)) {
            q.paper = paper;
        } else {
            // q.paper keeps its A4 default here, so it is never null when drawSheet reads its
            // name.
            q.errors.push_back(formatText(_("--paper: unknown paper %s, use a4 or letter"),
                                          quotedText(o.paper).c_str()));
        }
        // An unknown extension was already reported above, so it is left out here to avoid a
        // second message for one mistake.
        if (!o.stages.empty() && sheetFormatOf(o.stages) != SheetFormat::Pdf &&
            sheetFormatOf(o.stages) != SheetFormat::Unknown) {
            q.errors.push_back(
                _("--paper: only with a .pdf sheet; PNG and SVG are one tall sheet"));
        }
    }
    return q;
}

bool openView(const Options& o, Request& q, ViewNormalization& n)
{
    q = readRequest(o);
    // Errors end the call before n is built; warnings, printed further down, do not stop the run.
    if (!q.errors.empty()) {
        printErrors(q.errors);
        return false;
    }
    buildNormalization(q.settings.view, q.settings.kind, q.method, n);
    printErrors(viewWarnings(q.settings.view, q.settings.kind, q.method, n));
    return true;
}

bool drawSheet(const Options& o, const Request& q, const ViewNormalization& n)
{
    if (o.stages.empty()) return true;
    OutputPlan plan;
    // Standard input has no path that the sheet could overwrite.
    if (o.file != "-") plan.reads("", o.file);
    plan.writes("--stages", o.stages, "");
    if (const std::string clash = plan.clash(); !clash.empty()) {
        std::fprintf(stderr, "%s\n", clash.c_str());
        return false;
    }
    // Comes after the clash check, so a refused plan returns before anything is done in the output
    // folder.
    removeLeftovers(folderOf(o.stages));
    std::string error;
    auto draw = reinterpret_cast<SheetEntry>(loadModuleEntry(SHEET_MODULE, SHEET_ENTRY, error));
    if (draw == nullptr) {
        std::fprintf(stderr, _("--stages: cannot load the sheet drawing: %s\n"), error.c_str());
        return false;
    }
    const ProjectionKind kind = q.settings.kind;
    // The method by the name a view file gives it, never translated.
    const std::string heading =
        formatText(_("view-steps: %s, kind %d, %s method"), titleName(q).c_str(), static_cast<int>(kind),
                   methodName(q.method));
    // The request only borrows pointers: heading, the view, n and the path must outlive the draw
    // call. The closing {} starts the error text empty.
    SheetRequest request{&q.settings.view, kind, &n, heading.c_str(), o.stages.c_str(),
                         q.sheetWidth, q.paper->name, {}};
    if (draw(&request) != 0) {
        std::fprintf(stderr, "--stages: %s\n", request.error);
        return false;
    }
    return true;
}
