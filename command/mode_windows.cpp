// The windows: --show, the house drawn through the total, and --explore, the explorer.
// Both are modules (module_interface.h), loaded only when asked for.
#include "modes.h"

#include "i18n.h"
#include "module_loader.h"
#include "scene.h"
#include "view_request.h"

#include <cstdio>

namespace {

// Whether a window can be opened for option ("--show", "--explore"); false after saying why:
// a window needs a display, and without one no file is written either.
bool displayOpens(const char* option)
{
    if (const std::string problem = displayProblem(); !problem.empty()) {
        std::fprintf(stderr, _("%s needs an X display: %s\n"), option, problem.c_str());
        return false;
    }
    return true;
}

}  // namespace

// --show: the window, which prints the reports on every redraw, as house-viewer does.
int runShow(const Options& o)
{
    Request q;
    ViewNormalization n;
    // The sheet first: if it cannot be written, no window opens either.
    if (!openView(o, q, n) || !displayOpens("--show") || !drawSheet(o, q, n)) return EXIT_BAD_INPUT;
    std::string error;
    auto show = reinterpret_cast<ShowEntry>(loadModuleEntry(WINDOW_MODULE, WINDOW_ENTRY, error));
    if (show == nullptr) {
        std::fprintf(stderr, _("view-steps: --show: cannot load the window: %s\n"), error.c_str());
        return EXIT_BAD_INPUT;
    }
    const std::string title = "view-steps: " + q.name;
    const ShowRequest request{&n, title.c_str(), viewWindowAspect(q.settings.view.window)};
    show(&request);  // runs until the window is closed, and exits there
    return EXIT_DONE;
}

// --explore: the explorer window, which prints the reports at its start and after each
// change, and ends the process when closed.
int runExplore(const Options& o)
{
    Request q;
    ViewNormalization n;
    if (!openView(o, q, n) || !displayOpens("--explore")) return EXIT_BAD_INPUT;
    std::string error;
    auto explore = reinterpret_cast<ExploreEntry>(loadModuleEntry(EXPLORER_MODULE, EXPLORER_ENTRY, error));
    if (explore == nullptr) {
        std::fprintf(stderr, _("view-steps: --explore: cannot load the explorer: %s\n"),
                     error.c_str());
        return EXIT_BAD_INPUT;
    }
    const ExploreRequest request{&q.settings.view, q.settings.kind, q.method, q.name.c_str(),
                                 &q.unedited, q.stem.c_str()};
    explore(&request);  // runs until the window is closed, and exits there
    return EXIT_DONE;
}
