// view-steps: the normalizing transformation of the user's own view, step by step.
// Reads a view file or the flags, prints the step reports, and on request explains them,
// draws them or opens the window.
#include "check.h"
#include "diagnose.h"
#include "exercise.h"
#include "explain.h"
#include "formats.h"
#include "modules.h"
#include "scene.h"
#include "sheet_layout.h"
#include "viewfile.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Exit statuses: done, some answer wrong or missing (--check), bad input or usage.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_ANSWERS_WRONG = 1;
constexpr int EXIT_BAD_INPUT = 2;

// The width of a sheet of stages, in PNG pixels and in the vector formats' units.
constexpr int DEFAULT_SHEET_WIDTH = 1500;
constexpr int MIN_SHEET_WIDTH = 300;
constexpr int MAX_SHEET_WIDTH = 8000;

struct Options {
    std::string file;
    std::string kind;
    std::string method = "documented";
    std::string field[KEY_KIND];  // --vrp ... --back, empty when not given
    bool explain = false;
    bool show = false;
    std::string format = "text";
    std::string exercise;  // the seed, when given
    std::string check;     // the answers file, when given
    std::string tolerance;
    std::string stages;  // the sheet's path, when given
    std::string size;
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

// --kind, when given, into kind; an error otherwise.
void kindFlag(const std::string& text, ProjectionKind& kind, std::vector<std::string>& errors)
{
    if (text.empty()) return;
    if (std::optional<ProjectionKind> parsed = parseProjectionKind(text)) {
        kind = *parsed;
    } else {
        errors.push_back("--kind: unknown kind \"" + text +
                         "\", use 1, 2, 3, parallel, perspective or perspective-to-parallel");
    }
}

// --method into method; an error when it names neither.
void methodFlag(const std::string& text, NormalizationMethod& method,
                std::vector<std::string>& errors)
{
    if (std::optional<NormalizationMethod> parsed = parseMethod(text)) {
        method = *parsed;
    } else {
        errors.push_back("--method: unknown method \"" + text + "\", use documented or textbook");
    }
}

// What the command line asks for: the view, the kind and the method; every error in it.
struct Request {
    ViewSettings settings;
    NormalizationMethod method = NormalizationMethod::Documented;
    std::string name;  // for the window title
    int sheetWidth = DEFAULT_SHEET_WIDTH;
    std::vector<std::string> errors;
};

Request readRequest(const Options& o)
{
    Request q;
    if (o.file.empty()) {
        // house-viewer's own view, so that both print the same bytes.
        q.settings.view = HOUSE_VIEW;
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
    kindFlag(o.kind, q.settings.kind, q.errors);
    methodFlag(o.method, q.method, q.errors);
    if (o.format != "text" && o.format != "latex" && o.format != "json") {
        q.errors.push_back("--format: unknown format \"" + o.format + "\", use text, latex or json");
    } else if (o.format != "text" && (o.explain || o.show || !o.check.empty())) {
        q.errors.push_back("--format: " + o.format + " is for the reports alone, not with " +
                           (o.explain ? "--explain" : o.show ? "--show" : "--check"));
    }
    if (o.show && !o.check.empty()) {
        q.errors.push_back("--show: not with --check");
    }
    if (!o.stages.empty()) {
        if (sheetFormatOf(o.stages) == SheetFormat::Unknown) {
            q.errors.push_back("--stages: unknown extension in \"" + o.stages +
                               "\", use .png, .svg or .pdf");
        }
        if (!o.check.empty()) {
            q.errors.push_back("--stages: not with --check");
        }
    }
    if (!o.size.empty()) {
        int width = 0;
        const char* first = o.size.data();
        const char* last = first + o.size.size();
        const auto parsed = std::from_chars(first, last, width);
        if (parsed.ec != std::errc() || parsed.ptr != last || width < MIN_SHEET_WIDTH ||
            width > MAX_SHEET_WIDTH) {
            q.errors.push_back("--size: \"" + o.size + "\" is not a sheet width, use " +
                               std::to_string(MIN_SHEET_WIDTH) + " to " +
                               std::to_string(MAX_SHEET_WIDTH));
        } else {
            q.sheetWidth = width;
        }
        if (o.stages.empty()) {
            q.errors.push_back("--size: only with --stages");
        }
    }
    return q;
}

// The default tolerance of --check: one unit of the sixth decimal and a half, for rounding.
constexpr double DEFAULT_TOLERANCE = 0.0000015;

// --exercise SEED: a view file for the seed, the kind and the method.
int runExercise(const Options& o)
{
    std::vector<std::string> errors;
    uint32_t seed = 0;
    const char* first = o.exercise.data();
    const char* last = first + o.exercise.size();
    const auto parsed = std::from_chars(first, last, seed);
    if (parsed.ec != std::errc() || parsed.ptr != last) {
        errors.push_back("--exercise: \"" + o.exercise +
                         "\" is not a seed, use a whole number from 0 to 4294967295");
    }
    if (!o.file.empty()) {
        errors.push_back("--exercise: makes a view file, so it takes none");
    }
    ProjectionKind kind = PROJ_PERSPECTIVE_TO_PARALLEL;
    kindFlag(o.kind, kind, errors);
    NormalizationMethod method = NormalizationMethod::Documented;
    methodFlag(o.method, method, errors);
    for (int k = 0; k < KEY_KIND; ++k) {
        if (!o.field[k].empty()) {
            errors.push_back(std::string("--") + viewKeyName(static_cast<ViewKey>(k)) +
                             ": not with --exercise, which chooses the view");
        }
    }
    if (o.explain || o.show || !o.check.empty() || o.format != "text") {
        errors.push_back("--exercise: writes a view file only; run view-steps on it for the rest");
    }
    if (!errors.empty()) {
        printErrors(errors);
        return EXIT_BAD_INPUT;
    }
    const std::string text = exerciseViewFile(seed, kind, method);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return EXIT_DONE;
}

// --check ANSWERS: one line per step; exit 0 only when every step is given and correct.
int runCheck(const Options& o, const Request& q, const ViewNormalization& n)
{
    double tolerance = DEFAULT_TOLERANCE;
    if (!o.tolerance.empty()) {
        const char* first = o.tolerance.data();
        const char* last = first + o.tolerance.size();
        const auto parsed = std::from_chars(first, last, tolerance);
        if (parsed.ec != std::errc() || parsed.ptr != last || !(tolerance >= 0) ||
            !std::isfinite(tolerance)) {
            std::fprintf(stderr, "--tolerance: \"%s\" is not a tolerance, use a number of at "
                                 "least 0, e.g. 0.0000015\n", o.tolerance.c_str());
            return EXIT_BAD_INPUT;
        }
    }
    const std::string shown = o.check == "-" ? "stdin" : o.check;
    std::string text;
    std::string error;
    if (!readTextFile(o.check, text, error)) {
        std::fprintf(stderr, "%s: %s\n", shown.c_str(), error.c_str());
        return EXIT_BAD_INPUT;
    }
    const AnswerReading answers = parseAnswers(text, shown, reportTitles(n));
    if (!answers.errors.empty()) {
        printErrors(answers.errors);
        return EXIT_BAD_INPUT;
    }
    if (answers.answers.empty()) {
        std::fprintf(stderr, "%s: no answers in it\n", shown.c_str());
        return EXIT_BAD_INPUT;
    }
    const CheckResult result = checkAnswers(answers.answers, n, q.settings.view, q.settings.kind,
                                            q.method, tolerance);
    std::string out;
    for (const std::string& line : result.lines) out += line + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return result.allCorrect ? EXIT_DONE : EXIT_ANSWERS_WRONG;
}

// Writes text to stdout; false if it could not be written whole.
bool writeOut(const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

int run(const Options& o)
{
    if (!o.exercise.empty()) {
        return runExercise(o);
    }
    if (!o.tolerance.empty() && o.check.empty()) {
        std::fprintf(stderr, "--tolerance: only with --check\n");
        return EXIT_BAD_INPUT;
    }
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

    if (!o.stages.empty()) {
        // The sheet first: if it cannot be written, nothing is printed either.
        std::string error;
        auto draw = reinterpret_cast<SheetEntry>(loadModuleEntry(SHEET_MODULE, SHEET_ENTRY, error));
        if (draw == nullptr) {
            std::fprintf(stderr, "--stages: cannot load the sheet drawing: %s\n", error.c_str());
            return EXIT_BAD_INPUT;
        }
        const std::string heading = "view-steps: " + q.name + ", kind " + std::to_string(kind) +
                                    ", " + (q.method == NormalizationMethod::Textbook
                                                ? "textbook" : "documented") + " method";
        SheetRequest request{&view, kind, &n, heading.c_str(), o.stages.c_str(), q.sheetWidth, nullptr, {}};
        if (draw(&request) != 0) {
            std::fprintf(stderr, "--stages: %s\n", request.error);
            return EXIT_BAD_INPUT;
        }
    }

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

    int status = EXIT_DONE;
    if (!o.check.empty()) {
        status = runCheck(o, q, n);
    } else if (o.format == "latex") {
        writeOut(latexReport(n, kind, q.method));
    } else if (o.format == "json") {
        writeOut(jsonReport(view, n, kind, q.method));
    } else {
        printViewNormalization(n);
        if (o.explain) {
            writeOut(explainNormalization(view, kind, q.method, n));
        }
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("view-steps: cannot write the reports");
        return EXIT_BAD_INPUT;
    }
    return status;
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
    app.add_option("--format", o.format,
                   "text (default, the reports), latex (bmatrix per step, for handouts) or json "
                   "(for autograders) (e.g. --format latex)")
        ->type_name("F");
    app.add_option("--exercise", o.exercise,
                   "write an exercise view file for the seed, for --kind and --method, and stop "
                   "(e.g. --exercise 42 > ex42.view)")
        ->type_name("SEED");
    app.add_option("--check", o.check,
                   "check a student's matrices, written as the reports are, step by step; exit "
                   "0 all correct, 1 any wrong or missing (e.g. --check answers.txt)")
        ->type_name("ANSWERS");
    app.add_option("--tolerance", o.tolerance,
                   "how far an answer may be from the computed value, default 0.0000015 "
                   "(e.g. --tolerance 0.001)")
        ->type_name("T");
    app.add_option("--stages", o.stages,
                   "draw every step's effect on the house and the view volume into a sheet, "
                   ".png, .svg or .pdf (e.g. --stages steps.png)")
        ->type_name("FILE");
    app.add_option("--size", o.size,
                   "the sheet's width: PNG pixels, and the vector sheets alike; default 1500 "
                   "(e.g. --size 2400)")
        ->type_name("WIDTH");
    app.footer(
        "Examples:\n"
        "  view-steps                                  the built-in view, as house-viewer prints it\n"
        "  view-steps examples/oblique.view --kind 1   a view file, parallel kind\n"
        "  view-steps --method textbook --explain      the textbook's steps, explained\n"
        "  view-steps house.view --prp=0,25,40         a file with one field changed\n"
        "  view-steps - < house.view                   the view from standard input\n"
        "  view-steps --exercise 7 --kind 2 > ex7.view an exercise; view-steps ex7.view: its key\n"
        "  view-steps ex7.view --check answers.txt     a student's answers checked\n"
        "  view-steps house.view --format json         the steps for an autograder\n"
        "  view-steps --stages steps.png               the steps drawn, one row each\n"
        "\n"
        "Exit status: 0 done, 1 answers wrong or missing (--check), 2 bad input or usage.");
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
