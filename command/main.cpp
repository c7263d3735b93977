// view-steps: the normalizing transformation of the user's own view, step by step.
// Reads a view file or the flags, prints the step reports, and on request explains them,
// draws them or opens the window.
#include "check.h"
#include "class_files.h"
#include "diagnose.h"
#include "exercise.h"
#include "explain.h"
#include "formats.h"
#include "handouts_run.h"
#include "i18n.h"
#include "modules.h"
#include "option_table.h"
#include "quote.h"
#include "scene.h"
#include "sheet_layout.h"
#include "viewfile.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Exit statuses: done, some answer wrong or missing (--check), bad input or usage.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_ANSWERS_WRONG = 1;
constexpr int EXIT_BAD_INPUT = 2;

// The width of a sheet of stages, in PNG pixels and in the vector formats' units.
constexpr int DEFAULT_SHEET_WIDTH = 1500;
// The narrowest sheet whose row titles still fit at the smallest text.
constexpr int MIN_SHEET_WIDTH = 600;
constexpr int MAX_SHEET_WIDTH = 8000;

// What view-steps is asked to do: one mode per run, chosen by its option in the table
// below (none chooses the reports). A new mode takes the next bit.
enum Mode : ModeSet {
    REPORTS = 1u << 0,   // the text reports, explained on request
    EXPORT = 1u << 1,    // --format latex or json
    CHECK = 1u << 2,     // --check ANSWERS
    SHOW = 1u << 3,      // --show
    EXERCISE = 1u << 4,  // --exercise SEED
    EXPLORE = 1u << 5,   // --explore
    EXERCISE_SET = 1u << 6,  // --exercise-set ROSTER: an exercise per student
    GRADE = 1u << 7,         // --grade DIR: a class's answers into one grade sheet
};
// The modes that work on the user's view: the file, the fields, the kind and the method.
constexpr ModeSet VIEW_MODES = REPORTS | EXPORT | CHECK | SHOW | EXPLORE;
// The modes beside which the sheet of stages may be drawn.
constexpr ModeSet SHEET_MODES = REPORTS | EXPORT | SHOW;

// Which options go together, for every option of the command line. An option given in a
// mode outside its row is a usage error (exit 2) with the row's words: "--explain: not with
// --check", "--tolerance: only with --check", "--size: only with --stages".
const std::vector<OptionRule> OPTION_TABLE = {
    // option          chooses   has an effect in          only beside
    {"--check",        CHECK,    CHECK,                    nullptr},
    {"--show",         SHOW,     SHOW,                     nullptr},
    {"--explore",      EXPLORE,  EXPLORE,                  nullptr},
    {"--exercise",     EXERCISE, EXERCISE,                 nullptr},
    {"--exercise-set", EXERCISE_SET, EXERCISE_SET,         nullptr},
    {"--grade",        GRADE,    GRADE,                    nullptr},
    {"--format",       EXPORT,   EXPORT,                   nullptr},  // latex or json; text is the default
    {VIEW_FILE_OPTION, 0,        VIEW_MODES,               nullptr},
    {"--vrp",          0,        VIEW_MODES,               nullptr},
    {"--vpn",          0,        VIEW_MODES,               nullptr},
    {"--vup",          0,        VIEW_MODES,               nullptr},
    {"--prp",          0,        VIEW_MODES,               nullptr},
    {"--window",       0,        VIEW_MODES,               nullptr},
    {"--front",        0,        VIEW_MODES,               nullptr},
    {"--back",         0,        VIEW_MODES,               nullptr},
    {"--kind",         0,        VIEW_MODES | EXERCISE | EXERCISE_SET, nullptr},
    {"--method",       0,        VIEW_MODES | EXERCISE | EXERCISE_SET, nullptr},
    {"--explain",      0,        REPORTS,                  nullptr},
    {"--stages",       0,        SHEET_MODES,              nullptr},
    {"--size",         0,        SHEET_MODES,              "--stages"},
    {"--paper",        0,        SHEET_MODES | EXERCISE_SET, nullptr},  // a .pdf sheet's pages; the handouts'
    {"--handouts",     0,        EXERCISE_SET,             nullptr},
    {"--handout-keys", 0,        EXERCISE_SET,             "--handouts"},
    {"--steps",        0,        EXERCISE_SET,             "--handouts"},
    {"--tolerance",    0,        CHECK | GRADE,            nullptr},
    {"--decimals",     0,        CHECK | GRADE | EXERCISE_SET, nullptr},
    {"--out",          0,        EXERCISE_SET,             nullptr},
    {"--keys",         0,        EXERCISE_SET,             nullptr},
    {"--course",       0,        EXERCISE_SET,             nullptr},
    {"--force",        0,        EXERCISE_SET,             nullptr},
    {"--answers",      0,        GRADE,                    nullptr},
    {"--roster",       0,        GRADE,                    nullptr},
    {"--summary",      0,        GRADE,                    nullptr},
    {"--feedback",     0,        GRADE,                    nullptr},
    {"--strict-total", 0,        GRADE,                    nullptr},
};

struct Options {
    Mode mode = REPORTS;  // from the table
    std::string file;
    std::string kind;
    std::string method;  // empty when not given
    std::string field[KEY_KIND];  // --vrp ... --back, empty when not given
    bool explain = false;
    std::string format = "text";
    std::string exercise;  // the seed
    std::string check;     // the answers file
    std::string tolerance;
    std::string decimals;
    std::string stages;  // the sheet's path, when given
    std::string size;
    std::string paper;  // a PDF sheet's paper, when given
    std::string exerciseSet;  // the roster
    std::string out;          // the exercises' folder
    std::string keys;         // the answer keys' folder, when given
    std::string course;
    bool force = false;
    std::string grade;    // the exercises' folder
    std::string answers;  // the answers' folder
    std::string roster;   // for the grade sheet's order and columns
    std::string summary;  // the summary's file, when given
    std::string feedback;  // the folder of each student's feedback, when given
    bool strictTotal = false;
    std::string handouts;     // the handouts' PDF, when given
    std::string handoutKeys;  // the keys' PDF, when given
    std::string steps;        // the matrices the handouts ask for, when given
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
        errors.push_back(formatText(_("--kind: unknown kind %s, use 1, 2, 3, parallel, "
                                      "perspective or perspective-to-parallel"),
                                    quotedText(text).c_str()));
    }
}

// --method, when given, into method; an error when it names neither.
void methodFlag(const std::string& text, NormalizationMethod& method,
                std::vector<std::string>& errors)
{
    if (text.empty()) return;
    if (std::optional<NormalizationMethod> parsed = parseMethod(text)) {
        method = *parsed;
    } else {
        errors.push_back(formatText(_("--method: unknown method %s, use documented or textbook"),
                                    quotedText(text).c_str()));
    }
}

// What the command line asks for: the view, the kind and the method; every error in it.
struct Request {
    ViewSettings settings;
    NormalizationMethod method = NormalizationMethod::Documented;
    std::string name;  // for the window title, in the chosen language
    std::string stem;  // what written files are named after: the file's name or "built-in"
    ViewSpec unedited{};  // the view as its file or the built-in view gives it, before the flags
    int sheetWidth = DEFAULT_SHEET_WIDTH;
    const Paper* paper = &PAPER_A4;
    std::vector<std::string> errors;
};

Request readRequest(const Options& o)
{
    Request q;
    if (o.file.empty()) {
        // house-viewer's own view, so that both print the same bytes.
        q.settings.view = HOUSE_VIEW;
        q.name = _("built-in");
        q.stem = "built-in";
    } else {
        const std::string shown = o.file == "-" ? "stdin" : printableText(o.file);
        // Flags may complete the file: a key they give is not missing from it.
        bool supplied[KEY_COUNT] = {};
        for (int k = 0; k < KEY_KIND; ++k) supplied[k] = !o.field[k].empty();
        ViewReading reading = readViewFile(o.file, shown, supplied);
        q.settings = reading.settings;
        q.method = reading.settings.method;
        q.errors = reading.errors;
        q.name = q.stem = o.file == "-" ? "stdin" : printableText(baseName(o.file));
    }
    // Flags override single fields, of the file or of the built-in view.
    q.unedited = q.settings.view;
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
            q.errors.push_back(formatText(_("--paper: unknown paper %s, use a4 or letter"),
                                          quotedText(o.paper).c_str()));
        }
        if (!o.stages.empty() && sheetFormatOf(o.stages) != SheetFormat::Pdf &&
            sheetFormatOf(o.stages) != SheetFormat::Unknown) {
            q.errors.push_back(
                _("--paper: only with a .pdf sheet; PNG and SVG are one tall sheet"));
        }
    }
    return q;
}

// Standard output as a whole: whether every write to it has gone through.
bool outputFailed = false;
int outputErrno = 0;

// Writes text to stdout; a short write is remembered for finishOutput.
void writeOut(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && !outputFailed) {
        outputFailed = true;
        outputErrno = errno;
    }
}

// status once stdout is flushed; "cannot write standard output" and EXIT_BAD_INPUT when any
// write to it failed, so that a full disk or a closed pipe never passes for success.
int finishOutput(int status)
{
    if (std::fflush(stdout) != 0 && !outputFailed) {
        outputFailed = true;
        outputErrno = errno;
    }
    if (outputFailed || std::ferror(stdout)) {
        std::fprintf(stderr, _("view-steps: cannot write standard output: %s\n"),
                     outputErrno != 0 ? std::strerror(outputErrno) : _("write error"));
        return EXIT_BAD_INPUT;
    }
    return status;
}

// --exercise SEED: a view file for the seed, the kind and the method.
int runExercise(const Options& o)
{
    std::vector<std::string> errors;
    uint32_t seed = 0;
    const char* first = o.exercise.data();
    const char* last = first + o.exercise.size();
    const auto parsed = std::from_chars(first, last, seed);
    if (parsed.ec != std::errc() || parsed.ptr != last) {
        errors.push_back(formatText(_("--exercise: %s is not a seed, use a whole number from 0 "
                                      "to 4294967295"),
                                    quotedText(o.exercise).c_str()));
    }
    ProjectionKind kind = PROJ_PERSPECTIVE_TO_PARALLEL;
    kindFlag(o.kind, kind, errors);
    NormalizationMethod method = NormalizationMethod::Documented;
    methodFlag(o.method, method, errors);
    if (!errors.empty()) {
        printErrors(errors);
        return EXIT_BAD_INPUT;
    }
    writeOut(exerciseViewFile(seed, kind, method));
    return finishOutput(EXIT_DONE);
}

// A class mode's standard output written, and its status as finishOutput judges it.
int finishClass(const ClassOutcome& outcome)
{
    writeOut(outcome.out);
    return finishOutput(outcome.status);
}

// --exercise-set ROSTER --out DIR [--keys DIR]: an exercise file per student, and a key.
int runExerciseSet(const Options& o)
{
    ExerciseSetRequest request;
    std::vector<std::string> errors;
    if (o.out.empty()) {
        errors.push_back(_("--exercise-set: needs --out DIR, the folder for the exercises"));
    }
    kindFlag(o.kind, request.kind, errors);
    methodFlag(o.method, request.method, errors);
    if (!o.handouts.empty()) {
        addHandouts({o.handouts, o.handoutKeys, o.paper, o.steps, o.decimals, o.course}, request, errors);
    }
    if (!errors.empty()) {
        printErrors(errors);
        return EXIT_BAD_INPUT;
    }
    request.roster = o.exerciseSet;
    request.out = o.out;
    request.keys = o.keys;
    request.course = o.course;
    request.force = o.force;
    // The files are put in place only once standard output has taken what it says.
    request.announce = [](const std::string& text) {
        writeOut(text);
        if (std::fflush(stdout) != 0 && !outputFailed) {
            outputFailed = true;
            outputErrno = errno;
        }
        return !outputFailed && !std::ferror(stdout);
    };
    return finishClass(writeExerciseSet(request));
}

// --grade DIR --answers ANSWERS_DIR: the grade sheet on stdout, the summary on stderr.
int runGrade(const Options& o)
{
    GradeRequest request;
    std::vector<std::string> errors;
    if (o.answers.empty()) {
        errors.push_back(_("--grade: needs --answers DIR, the folder of ID.txt"));
    }
    request.rule = acceptanceFromFlags(o.decimals, o.tolerance, errors);
    request.rule.strictTotal = o.strictTotal;
    if (!errors.empty()) {
        printErrors(errors);
        return EXIT_BAD_INPUT;
    }
    request.feedback = o.feedback;
    request.exercises = o.grade;
    request.answers = o.answers;
    request.roster = o.roster;
    request.summary = o.summary;
    return finishClass(gradeClass(request));
}

// --check ANSWERS: one line per step; exit 0 only when every step is given and correct.
int runCheck(const Options& o, const Request& q, const ViewNormalization& n)
{
    std::vector<std::string> errors;
    const Acceptance rule = acceptanceFromFlags(o.decimals, o.tolerance, errors);
    if (!errors.empty()) {
        printErrors(errors);
        return EXIT_BAD_INPUT;
    }
    const std::string shown = o.check == "-" ? "stdin" : printableText(o.check);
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
        std::fprintf(stderr, _("%s: no answers in it\n"), shown.c_str());
        return EXIT_BAD_INPUT;
    }
    const CheckResult result = checkAnswers(answers.answers, n, q.settings.view, q.settings.kind,
                                            q.method, rule);
    std::string out;
    for (const std::string& line : result.lines) out += line + "\n";
    writeOut(out);
    return finishOutput(result.allCorrect ? EXIT_DONE : EXIT_ANSWERS_WRONG);
}

// The view's name for a sheet's title: q.name, with ", edited" once a flag has changed any of
// the eighteen numbers (bit for bit, as the explorer counts its edits).
std::string titleName(const Request& q)
{
    static_assert(sizeof(ViewSpec) == 18 * sizeof(float), "ViewSpec is its eighteen floats");
    if (std::memcmp(&q.unedited, &q.settings.view, sizeof(ViewSpec)) == 0) return q.name;
    return formatText(_("%s, edited"), q.name.c_str());
}

// --stages: the sheet of stages, written whole or not at all; false after saying why.
bool drawSheet(const Options& o, const Request& q, const ViewNormalization& n)
{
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
                   q.method == NormalizationMethod::Textbook ? "textbook" : "documented");
    SheetRequest request{&q.settings.view, kind, &n, heading.c_str(), o.stages.c_str(),
                         q.sheetWidth, q.paper->name, {}};
    if (draw(&request) != 0) {
        std::fprintf(stderr, "--stages: %s\n", request.error);
        return false;
    }
    return true;
}

// --show: the window, which prints the reports on every redraw, as house-viewer does.
int runShow(const Request& q, const ViewNormalization& n)
{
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
int runExplorer(const Request& q)
{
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

// Everything but --exercise: the view read, its warnings, then what the mode asks for.
int runOnView(const Options& o)
{
    if (o.file == "-" && o.check == "-") {
        std::fprintf(stderr, "%s", _("--check: standard input already holds the view (-); give "
                                     "the answers as a file\n"));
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

    // A window needs a display; without one, no file is written either.
    if (o.mode == SHOW || o.mode == EXPLORE) {
        if (const std::string problem = displayProblem(); !problem.empty()) {
            std::fprintf(stderr, _("%s needs an X display: %s\n"),
                         o.mode == SHOW ? "--show" : "--explore", problem.c_str());
            return EXIT_BAD_INPUT;
        }
    }
    // The sheet first: if it cannot be written, nothing is printed either.
    if (!o.stages.empty() && !drawSheet(o, q, n)) {
        return EXIT_BAD_INPUT;
    }
    switch (o.mode) {
    case SHOW:
        return runShow(q, n);
    case EXPLORE:
        return runExplorer(q);
    case CHECK:
        return runCheck(o, q, n);
    case EXPORT:
        writeOut(o.format == "latex" ? latexReport(n, kind, q.method)
                                     : jsonReport(view, n, kind, q.method));
        return finishOutput(EXIT_DONE);
    default:
        printViewNormalization(n);
        if (o.explain) {
            writeOut(explainNormalization(view, kind, q.method, n));
        }
        return finishOutput(EXIT_DONE);
    }
}

// The options given, as the table names them, each with its value.
std::vector<GivenOption> givenOptions(const CLI::App& app, const Options& o)
{
    std::vector<GivenOption> given;
    for (const OptionRule& rule : OPTION_TABLE) {
        const CLI::Option* option = app.get_option_no_throw(rule.option);
        if (option == nullptr || option->count() == 0) continue;
        // --format text is the default reports, not the export mode.
        if (std::string(rule.option) == "--format" && o.format == "text") continue;
        const bool takesValue = option->get_items_expected_max() > 0;
        const std::vector<std::string>& results = option->results();
        given.push_back({rule.option, takesValue && !results.empty() ? results.back() : "",
                         takesValue});
    }
    return given;
}

// The mode the options choose, with every misfit said; EXIT_DONE when they go together.
int judgeCommandLine(const CLI::App& app, Options& o)
{
    if (o.format != "text" && o.format != "latex" && o.format != "json") {
        std::fprintf(stderr, _("--format: unknown format %s, use text, latex or json\n"),
                     quotedText(o.format).c_str());
        return EXIT_BAD_INPUT;
    }
    const OptionVerdict verdict = judgeOptions(OPTION_TABLE, REPORTS, givenOptions(app, o));
    std::vector<std::string> errors = verdict.errors;
    // --paper and --decimals, shared by several modes, need what uses them there: beside
    // --exercise-set the handouts, in a sheet's modes --paper a sheet.
    const auto given = [&app](const char* name) {
        const CLI::Option* option = app.get_option_no_throw(name);
        return option != nullptr && option->count() > 0;
    };
    for (const char* option : {"--paper", "--decimals"}) {
        const bool paper = std::string(option) == "--paper";
        const char* needs = verdict.mode == EXERCISE_SET             ? "--handouts"
                            : paper && (verdict.mode & SHEET_MODES) ? "--stages"
                                                                    : nullptr;
        if (needs != nullptr && given(option) && !given(needs)) {
            errors.push_back(formatText(_("%s: only with %s"), option, needs));
        }
    }
    if (!errors.empty()) {
        printErrors(errors);
        return EXIT_BAD_INPUT;
    }
    o.mode = static_cast<Mode>(verdict.mode);
    return EXIT_DONE;
}

// CLI11's words for the commonest slips, an unknown argument and a missing value, in the
// chosen language; any other message as CLI11 words it.
std::string parseErrorMessage(const CLI::ParseError& e)
{
    const std::string what = e.what();
    const std::pair<const char*, const char*> extras[] = {
        {"The following argument was not expected: ",
         N_("The following argument was not expected: %s")},
        {"The following arguments were not expected: ",
         N_("The following arguments were not expected: %s")}};
    for (const auto& [english, format] : extras) {
        if (what.rfind(english, 0) == 0) {
            return formatText(_(format), what.substr(std::strlen(english)).c_str());
        }
    }
    // "--kind: 1 required K missing"
    const size_t colon = what.find(": ");
    if (e.get_name() == "ArgumentMismatch" && colon != std::string::npos &&
        what.find(" required ", colon) != std::string::npos &&
        what.size() > 8 && what.compare(what.size() - 8, 8, " missing") == 0) {
        return formatText(_("%s: the value is missing"), what.substr(0, colon).c_str());
    }
    return what;
}

// A parse error from CLI11 with the user's text made printable and short.
std::string parseErrorText(const std::string& what)
{
    constexpr size_t LONGEST = 200;
    const std::string shown = printableText(what);
    return shown.size() <= LONGEST ? shown : shown.substr(0, LONGEST) + "...";
}

// A standard stream closed by the shell (>&-) is held by /dev/null opened for reading, so
// that no file the run opens takes its number, and a write to it fails as it should.
void holdClosedStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

// The words CLI11 writes around the options, in the chosen language; the help flag is
// made again so that its text and its group follow.
void helpInChosenLanguage(CLI::App& app)
{
    const auto formatter = app.get_formatter();
    formatter->label("Usage", _("Usage"));
    formatter->label("OPTIONS", _("OPTIONS"));
    formatter->label("Positionals", _("Positionals"));
    formatter->label("TEXT", _("TEXT"));
    formatter->label("REQUIRED", _("REQUIRED"));
    app.option_defaults()->group(_("Options"));
    app.set_help_flag("-h,--help", _("Print this help message and exit"));
}

}  // namespace

int main(int argc, char** argv)
{
    holdClosedStandardStreams();
    chooseLanguageFromEnvironment();
    // The commonest run, view-steps FILE, the reports of one view file: what the full parse
    // gives for a lone argument that is no option, without setting up the option table,
    // which is most of a short run's time.
    if (argc == 2 && argv[1][0] != '-' && argv[1][0] != '\0') {
        Options o;
        o.file = argv[1];
        return runOnView(o);
    }
    CLI::App app{_("Prints the step matrices of the normalizing transformation for a view, from a "
                   "view file or the flags; with no file, house-viewer's built-in view."),
                 "view-steps"};
    helpInChosenLanguage(app);
    app.set_version_flag("--version", "view-steps " VIEW_STEPS_VERSION,
                         _("Display program version information and exit"));
    Options o;
    bool show = false;
    bool explore = false;
    app.add_option(VIEW_FILE_OPTION, o.file,
                   _("view file, - for standard input (e.g. examples/house.view)"));
    app.add_option("--kind", o.kind,
                   _("1 | 2 | 3 | parallel | perspective | perspective-to-parallel; "
                     "default the file's kind, else 3 (e.g. --kind parallel)"))
        ->type_name("K");
    app.add_option("--method", o.method,
                   _("documented or textbook; default the file's method, else documented "
                     "(e.g. --method textbook)"))
        ->type_name("M");
    const char* const fieldHelp[KEY_KIND][2] = {  // the value's form, the help
        {"X,Y,Z", N_("view reference point, world (e.g. --vrp 16,0,54)")},
        {"X,Y,Z", N_("view-plane normal, world (e.g. --vpn 1,0,1)")},
        {"X,Y,Z", N_("view-up vector, world (e.g. --vup 0,1,0)")},
        {"U,V,N", N_("projection reference point, (u, v, n) (e.g. --prp 0,25,28.2)")},
        {"UMIN,UMAX,VMIN,VMAX", N_("window on the view plane (e.g. --window=-20,20,-5,35)")},
        {"F", N_("front plane, n = F (e.g. --front=-1)")},
        {"B", N_("back plane, n = B (e.g. --back=-30)")},
    };
    for (int k = 0; k < KEY_KIND; ++k) {
        app.add_option(std::string("--") + viewKeyName(static_cast<ViewKey>(k)), o.field[k],
                       _(fieldHelp[k][1]))
            ->type_name(fieldHelp[k][0])
            ->allow_extra_args(false);
    }
    app.add_flag("--explain", o.explain,
                 _("after the reports: u, v, n, CW, DOP, d, zmin and the view volume's corners "
                   "before and after the total (e.g. --explain)"));
    app.add_flag("--show", show,
                 _("open a window that draws the house through the total and prints the reports "
                   "on every redraw (e.g. --show)"));
    app.add_flag("--explore", explore,
                 _("open the explorer: change the view's numbers, kind and method with keys and "
                   "watch every step; prints the reports at start and after each change "
                   "(e.g. --explore)"));
    app.add_option("--format", o.format,
                   _("text (default, the reports), latex (bmatrix per step, for handouts) or json "
                     "(for autograders) (e.g. --format latex)"))
        ->type_name("F");
    app.add_option("--exercise", o.exercise,
                   _("write an exercise view file for the seed, for --kind and --method, and stop "
                     "(e.g. --exercise 42 > ex42.view)"))
        ->type_name(_("SEED"));
    app.add_option("--check", o.check,
                   _("check a student's matrices, written as the reports are, step by step; exit "
                     "0 all correct, 1 any wrong or missing (e.g. --check answers.txt)"))
        ->type_name(_("ANSWERS"));
    app.add_option("--exercise-set", o.exerciseSet,
                   _("write an exercise per student of a roster (CSV with a header naming a "
                     "column \"id\") into --out DIR as DIR/ID.view, for --kind and --method; the "
                     "seed comes from the id and --course (e.g. --exercise-set roster.csv --out ex)"))
        ->type_name(_("ROSTER"));
    app.add_option("--out", o.out, _("the folder --exercise-set writes into, made with every "
                                     "missing folder above it (e.g. --out exercises)"))
        ->type_name(_("DIR"));
    app.add_option("--course", o.course,
                   _("text that makes another course's exercises differ from this one's, default "
                     "none (e.g. --course \"Graphics 2026\")"))
        ->type_name(_("TEXT"));
    app.add_option("--keys", o.keys,
                   _("the folder where --exercise-set writes each student's answer key, "
                     "KEYS/ID.txt: the exercise's reports, as --check reads them; made if "
                     "missing (e.g. --keys keys)"))
        ->type_name(_("KEYS"));
    app.add_flag("--force", o.force,
                 _("let --exercise-set replace existing files whose contents differ; without "
                   "it, files with the same contents are left alone and missing ones added"));
    app.add_option("--handouts", o.handouts,
                   _("with --exercise-set, print every student's exercise into one PDF: the "
                     "course, the roster's fields, the view file, the world's picture and an "
                     "empty grid for each step asked, each student from a new sheet, on --paper "
                     "(a4 or letter), grids for --decimals (default 3) (e.g. --handouts "
                     "handouts.pdf)"))
        ->type_name(_("FILE"));
    app.add_option("--handout-keys", o.handoutKeys,
                   _("with --handouts, the same pages with every grid filled, for the teacher "
                     "(e.g. --handout-keys keys.pdf)"))
        ->type_name(_("FILE"));
    app.add_option("--steps", o.steps,
                   _("the matrices the handouts ask for, by their names, default every step and "
                     "the total (e.g. --steps R,total)"))
        ->type_name(_("LIST"));
    app.add_option("--grade", o.grade,
                   _("grade a class: every DIR/ID.view against --answers DIR's ID.txt, checked as "
                     "--check does; the grade sheet (CSV) on stdout, a summary on stderr; exit 0 "
                     "every file read, 1 some unreadable (e.g. --grade ex --answers answers > "
                     "grades.csv)"))
        ->type_name(_("DIR"));
    app.add_option("--answers", o.answers, _("the folder of answers files, ID.txt, for --grade "
                                             "(e.g. --answers answers)"))
        ->type_name(_("DIR"));
    app.add_option("--roster", o.roster,
                   _("the roster for --grade: its students in its order, its other columns in the "
                     "sheet (e.g. --roster roster.csv)"))
        ->type_name(_("FILE"));
    app.add_option("--summary", o.summary, _("write --grade's summary into FILE instead of stderr "
                                             "(e.g. --summary summary.txt)"))
        ->type_name(_("FILE"));
    app.add_option("--feedback", o.feedback,
                   _("write each student's feedback into DIR/ID.txt, made if missing: every "
                     "step's verdict, every wrong element, the slips (e.g. --feedback back)"))
        ->type_name(_("DIR"));
    app.add_flag("--strict-total", o.strictTotal,
                 _("count a total that follows from the student's wrong steps as wrong in the "
                   "grade sheet and the summary (by default it counts as right)"));
    app.add_option("--decimals", o.decimals,
                   _("the fewest decimals --check and --grade hold a value to, 0 to 6, default 3 (see "
                     "\"Checking answers\" below) (e.g. --decimals 4)"))
        ->type_name("N");
    app.add_option("--tolerance", o.tolerance,
                   _("replace the rule of --check and --grade by an absolute bound: right when "
                     "|given - exact| <= T or |given - report| <= T (e.g. --tolerance 0.001)"))
        ->type_name("T");
    app.add_option("--stages", o.stages,
                   _("draw every step's effect on the house and the view volume into a sheet, "
                     ".png or .svg (one tall sheet) or .pdf (pages to print) "
                     "(e.g. --stages steps.png)"))
        ->type_name(_("FILE"));
    app.add_option("--size", o.size,
                   _("the sheet's width: PNG pixels, and the vector sheets alike; 600 to 8000, "
                     "default 1500 (e.g. --size 2400)"))
        ->type_name(_("WIDTH"));
    app.add_option("--paper", o.paper,
                   _("a .pdf sheet's paper, a4 (default) or letter, portrait; as many rows on "
                     "a page as fit (e.g. --paper letter)"))
        ->type_name(_("PAPER"));
    // The help's closing sections, each a text of its own, a blank line apart.
    const char* const footer[] = {
        N_("Files:\n"
           "  A view file (VIEW_FILE) sets one key per line, its values apart by spaces; # starts\n"
           "  a comment. kind and method are optional; flags override what the file says and\n"
           "  may give what it leaves out. For example, the built-in view:\n"
           "    vrp 16 0 54              # view reference point, world\n"
           "    vpn 1 0 1                # view-plane normal, world\n"
           "    vup 0 1 0                # view-up vector, world\n"
           "    prp 0 25 28.2            # projection reference point, (u, v, n)\n"
           "    window -20 20 -5 35      # umin umax vmin vmax, on the view plane\n"
           "    front -1                 # front plane, n = -1\n"
           "    back -30                 # back plane, n = -30\n"
           "    kind 3                   # 1, 2, 3, parallel, perspective or perspective-to-parallel\n"
           "    method documented        # documented or textbook\n"),
        N_("  An answers file (--check ANSWERS) gives steps as the reports print them: a step's\n"
           "  title (the rows of asterisks and the \"=\" may be left out), then its four rows of\n"
           "  four numbers, apart by spaces, commas or semicolons, in brackets or not; any of the\n"
           "  steps, in any order; # starts a comment. In a row apart by spaces, tabs or\n"
           "  semicolons a comma between digits is a decimal comma (0,7071); no-break and thin\n"
           "  spaces are spaces and the minus sign U+2212 a minus. A title with the wrong step\n"
           "  number is matched by its letters when they name one step; another \"Paso\" matrix is\n"
           "  named and not graded. For example, for the built-in view:\n"
           "    Paso 1 T =               # T1, moving vrp to the origin\n"
           "    1 0 0 -16                # row 1\n"
           "    0 1 0 0                  # row 2\n"
           "    [0, 0, 1, -54]           # row 3, as a student may write it\n"
           "    0 0 0 1                  # row 4\n"),
        N_("Examples:\n"
           "  view-steps                                  the built-in view, as house-viewer prints it\n"
           "  view-steps examples/oblique.view --kind 1   a view file, parallel kind\n"
           "  view-steps --method textbook --explain      the textbook's steps, explained\n"
           "  view-steps house.view --prp=0,25,40         a file with one field changed\n"
           "  view-steps - < house.view                   the view from standard input\n"
           "  view-steps --exercise 7 --kind 2 > ex7.view  an exercise; view-steps ex7.view: its key\n"
           "  view-steps ex7.view --check answers.txt     a student's answers checked\n"
           "  view-steps house.view --format json         the steps for an autograder\n"
           "  view-steps --stages steps.png               the steps drawn, one row each\n"
           "  view-steps --exercise-set roster.csv --out ex --course \"Graphics 2026\"\n"
           "                                              an exercise per student: ex/ID.view\n"
           "  view-steps --grade ex --answers answers --roster roster.csv > grades.csv\n"
           "                                              the class graded, a summary on stderr\n"),
        N_("Checking answers: every step and the total are worked out exactly (in double, from\n"
           "the view's numbers as written). A value written with d decimals, d counted as at\n"
           "least 3 (--decimals N) and at most 6, is right when it is within one unit of its\n"
           "last decimal of the exact value rounded to d decimals: one off in the last digit\n"
           "either way is right, two off is wrong. For 0.70710678: 0.707, 0.706, 0.708, 0.7071,\n"
           "0.707106 and 0.707108 are right; 0.7, 0.705 and 0.7061 are wrong. A value copied\n"
           "from the report (six decimals, as -36.599998 for -36.6) is right; 1, 0 and -18 are\n"
           "right written whole. --tolerance T replaces the rule: right when |given - exact| <= T\n"
           "(or |given - report| <= T).\n"
           "  The total is also judged against the product P of the student's own steps, taken\n"
           "in order with M where the kind applies it: a student who rounds every step and every\n"
           "partial product to w decimals, T1 first or M first, is right. With h = 10^-w / 2 and\n"
           "Hk = h where the exact partial product Qk is not already a w-decimal value (else 0),\n"
           "the allowance for each element is the larger of sum_k (|An|...|Ak+1|)*Hk (T1 first)\n"
           "and sum_k Hk*(|Ak-1|...|A1|) (M first), over the partial products the student\n"
           "rounds; w is the fewest decimals among the given matrices that show decimals (each\n"
           "counted by its most), at least the --decimals floor and at most 6. An element of the\n"
           "total follows from the steps when it is within one unit of its last decimal of P\n"
           "rounded, plus the allowance. A total whose every element is exact or follows is\n"
           "right when every step is right, and \"follows from your steps\" when some step is\n"
           "wrong (right in the grade sheet unless --strict-total).\n"),
        N_("A class: --exercise-set roster.csv --out ex writes ex/ID.view for each student; the\n"
           "seed is FNV-1a (32 bits) of the course text, a zero byte and the id, so the same roster\n"
           "and --course give the same files on every machine. --grade ex --answers answers checks\n"
           "each answers/ID.txt against ex/ID.view and writes the grade sheet, CSV (RFC 4180,\n"
           "UTF-8): id, the roster's other columns, each step's verdict (correct, wrong, follows\n"
           "from your steps, not answered, unreadable), the steps asked, the steps right, every\n"
           "slip named and why a file could not be read; a field that starts with =, +, -, @, a\n"
           "tab or a carriage return is written with a leading ' so that no spreadsheet runs it.\n"
           "--keys KEYS writes each student's answer key as KEYS/ID.txt; --feedback DIR writes\n"
           "DIR/ID.txt for each student to hand back.\n"),
        N_("Exit status: 0 done, 1 answers wrong or missing (--check) or a student's file\n"
           "unreadable (--grade), 2 bad input or usage."),
    };
    std::string footerText;
    for (const char* section : footer) {
        footerText += (footerText.empty() ? "" : "\n") + std::string(_(section));
    }
    app.footer(footerText);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            return app.exit(e);  // --help or --version
        }
        std::fprintf(stderr, _("view-steps: %s\nRun view-steps --help for the options.\n"),
                     parseErrorText(parseErrorMessage(e)).c_str());
        return EXIT_BAD_INPUT;
    }
    if (const int status = judgeCommandLine(app, o); status != EXIT_DONE) {
        return status;
    }
    switch (o.mode) {
    case EXERCISE:
        return runExercise(o);
    case EXERCISE_SET:
        return runExerciseSet(o);
    case GRADE:
        return runGrade(o);
    default:
        return runOnView(o);
    }
}
