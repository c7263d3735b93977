// view-steps: the normalizing transformation of the user's own view, step by step.
// Reads a view file or the flags, prints the step reports, and on request explains them,
// draws them or opens the window.
#include "diagnose.h"
#include "explain.h"
#include "modules.h"
#include "viewfile.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Exit statuses: done, bad input or usage.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_BAD_INPUT = 2;

// house-viewer's built-in view, the default when no file is given.
constexpr ViewSpec BUILT_IN_VIEW{
    {16.0f, 0.0f, 54.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 25.0f, 28.2f},
    {-20.0f, 20.0f, -5.0f, 35.0f}, -1.0f, -30.0f};

struct Options {
    std::string file;
    std::string kind;
    std::string method = "documented";
    std::string field[KEY_KIND];  // --vrp ... --back, empty when not given
    bool explain = false;
    bool show = false;
};

void printErrors(const std::vector<std::string>& errors)
{
    for (const std::string& e : errors) {
        std::fprintf(stderr, "%s\n", e.c_str());
    }
}

// The file's last path component, for the window title.
std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the command line asks for: the view, the kind and the method; every error in it.
struct Request {
    ViewSettings settings;
    NormalizationMethod method = NormalizationMethod::Documented;
    std::string name;  // for the window title
    std::vector<std::string> errors;
};

Request readRequest(const Options& o)
{
    Request q;
    if (o.file.empty()) {
        q.settings.view = BUILT_IN_VIEW;
        q.name = "built-in";
    } else {
        const std::string shown = o.file == "-" ? "stdin" : o.file;
        ViewReading reading = readViewFile(o.file, shown);
        q.settings = reading.settings;
        q.errors = reading.errors;
        q.name = o.file == "-" ? "stdin" : baseName(o.file);
    }
    // Flags override single fields, of the file or of the built-in view.
    for (int k = 0; k < KEY_KIND; ++k) {
        const auto key = static_cast<ViewKey>(k);
        if (o.field[k].empty()) continue;
        float values[4] = {};
        const std::string flag = std::string("--") + viewKeyName(key);
        std::vector<std::string> errors =
            parseNumberList(o.field[k], viewKeyArity(key), flag, values);
        if (errors.empty()) {
            storeViewSetting(key, values, q.settings.view);
        }
        q.errors.insert(q.errors.end(), errors.begin(), errors.end());
    }
    if (!o.kind.empty()) {
        if (std::optional<ProjectionKind> kind = parseProjectionKind(o.kind)) {
            q.settings.kind = *kind;
        } else {
            q.errors.push_back("--kind: unknown kind \"" + o.kind +
                               "\", use 1, 2, 3, parallel, perspective or perspective-to-parallel");
        }
    }
    if (std::optional<NormalizationMethod> method = parseMethod(o.method)) {
        q.method = *method;
    } else {
        q.errors.push_back("--method: unknown method \"" + o.method +
                           "\", use documented or textbook");
    }
    return q;
}

// Writes text to stdout; false if it could not be written whole.
bool writeOut(const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

int run(const Options& o)
{
    Request q = readRequest(o);
    if (!q.errors.empty()) {
        printErrors(q.errors);
        return EXIT_BAD_INPUT;
    }
    const ViewSpec& view = q.settings.view;
    const ProjectionKind kind = q.settings.kind;
    ViewNormalization n;
    buildNormalization(view, kind, q.method, n);
    printErrors(viewWarnings(view, kind, q.method, n));

    if (o.show) {
        // The window prints the reports on every redraw, as house-viewer does.
        std::string error;
        auto show = reinterpret_cast<ShowEntry>(loadModuleEntry(WINDOW_MODULE, WINDOW_ENTRY, error));
        if (show == nullptr) {
            std::fprintf(stderr, "view-steps: --show: cannot load the window: %s\n", error.c_str());
            return EXIT_BAD_INPUT;
        }
        const std::string title = "view-steps: " + q.name;
        const ShowRequest request{&n, title.c_str()};
        show(&request);  // runs until the window is closed, and exits there
        return EXIT_DONE;
    }

    printViewNormalization(n);
    if (o.explain) {
        writeOut(explainNormalization(view, kind, q.method, n));
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("view-steps: cannot write the reports");
        return EXIT_BAD_INPUT;
    }
    return EXIT_DONE;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Prints the step matrices of the normalizing transformation for a view, from a "
                 "view file or the flags; with no file, house-viewer's built-in view.",
                 "view-steps"};
    app.set_version_flag("--version", "view-steps " VIEW_STEPS_VERSION);
    Options o;
    app.add_option("VIEW_FILE", o.file,
                   "view file, - for standard input (e.g. examples/house.view)");
    app.add_option("--kind", o.kind,
                   "1 | 2 | 3 | parallel | perspective | perspective-to-parallel; "
                   "default the file's kind, else 3 (e.g. --kind parallel)")
        ->type_name("K");
    app.add_option("--method", o.method,
                   "documented (default) or textbook (e.g. --method textbook)")
        ->type_name("M");
    const char* const fieldHelp[KEY_KIND][2] = {
        {"X,Y,Z", "view reference point, world (e.g. --vrp 16,0,54)"},
        {"X,Y,Z", "view-plane normal, world (e.g. --vpn 1,0,1)"},
        {"X,Y,Z", "view-up vector, world (e.g. --vup 0,1,0)"},
        {"U,V,N", "projection reference point, (u, v, n) (e.g. --prp 0,25,28.2)"},
        {"UMIN,UMAX,VMIN,VMAX", "window on the view plane (e.g. --window=-20,20,-5,35)"},
        {"F", "front plane, n = F (e.g. --front=-1)"},
        {"B", "back plane, n = B (e.g. --back=-30)"},
    };
    for (int k = 0; k < KEY_KIND; ++k) {
        app.add_option(std::string("--") + viewKeyName(static_cast<ViewKey>(k)), o.field[k],
                       fieldHelp[k][1])
            ->type_name(fieldHelp[k][0])
            ->allow_extra_args(false);
    }
    app.add_flag("--explain", o.explain,
                 "after the reports: u, v, n, CW, DOP, d, zmin and the view volume's corners "
                 "before and after the total (e.g. --explain)");
    app.add_flag("--show", o.show,
                 "open a window that draws the house through the total and prints the reports "
                 "on every redraw (e.g. --show)");
    app.footer(
        "Examples:\n"
        "  view-steps                                  the built-in view, as house-viewer prints it\n"
        "  view-steps examples/oblique.view --kind 1   a view file, parallel kind\n"
        "  view-steps --method textbook --explain      the textbook's steps, explained\n"
        "  view-steps house.view --prp=0,25,40         a file with one field changed\n"
        "  view-steps - < house.view                   the view from standard input\n"
        "\n"
        "Exit status: 0 done, 2 bad input or usage.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            return app.exit(e);  // --help or --version
        }
        std::fprintf(stderr, "view-steps: %s\nRun view-steps --help for the options.\n", e.what());
        return EXIT_BAD_INPUT;
    }
    return run(o);
}
