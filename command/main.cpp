// view-steps: the normalizing transformation of the user's own view, step by step.
// Reads a view file or the flags, prints the step reports, and on request explains them,
// draws them or opens the window. Here: the table of which options go together, the parse
// of the command line, and the dispatch to each mode's run (modes.h, a file per mode).
#include "command_line_errors.h"
#include "i18n.h"
#include "mode_support.h"
#include "modes.h"
#include "option_table.h"
#include "quiz_run.h"
#include "quote.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The modes that work on the user's view: the file, the fields, the kind and the method.
constexpr ModeSet VIEW_MODES = REPORTS | EXPORT | CHECK | SHOW | EXPLORE | OPENGL;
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
    {"--quiz",         QUIZ,     QUIZ,                     nullptr},
    {"--opengl",       OPENGL,   OPENGL,                   nullptr},  // its --format is its own
    {"--format",       EXPORT,   EXPORT,                   nullptr},  // latex or json; text is the default
    {VIEW_FILE_OPTION, 0,        VIEW_MODES,               nullptr},
    {"--vrp",          0,        VIEW_MODES,               nullptr},
    {"--vpn",          0,        VIEW_MODES,               nullptr},
    {"--vup",          0,        VIEW_MODES,               nullptr},
    {"--prp",          0,        VIEW_MODES,               nullptr},
    {"--window",       0,        VIEW_MODES,               nullptr},
    {"--front",        0,        VIEW_MODES,               nullptr},
    {"--back",         0,        VIEW_MODES,               nullptr},
    {"--kind",         0,        VIEW_MODES | EXERCISE | EXERCISE_SET | QUIZ, nullptr},
    {"--method",       0,        VIEW_MODES | EXERCISE | EXERCISE_SET | QUIZ, nullptr},
    {"--explain",      0,        REPORTS,                  nullptr},
    {"--stages",       0,        SHEET_MODES,              nullptr},
    {"--size",         0,        SHEET_MODES,              "--stages"},
    {"--paper",        0,        SHEET_MODES | EXERCISE_SET, nullptr},  // a .pdf sheet's pages; the handouts'
    {"--handouts",     0,        EXERCISE_SET,             nullptr},
    {"--handout-keys", 0,        EXERCISE_SET,             "--handouts"},
    {"--tolerance",    0,        CHECK | GRADE,            nullptr},
    {"--decimals",     0,        CHECK | GRADE | QUIZ | EXERCISE_SET, nullptr},
    {"--out",          0,        EXERCISE_SET | QUIZ | GRADE, nullptr},
    {"--keys",         0,        EXERCISE_SET,             nullptr},
    {"--course",       0,        EXERCISE_SET | QUIZ,      nullptr},
    {"--force",        0,        EXERCISE_SET,             nullptr},
    {"--answers",      0,        GRADE,                    nullptr},
    {"--roster",       0,        GRADE,                    nullptr},
    {"--id-column",    0,        EXERCISE_SET | GRADE,     nullptr},  // the roster's ids' column
    {"--max-mark",     0,        GRADE,                    nullptr},
    {"--summary",      0,        GRADE,                    nullptr},
    {"--sheet",        0,        GRADE,                    nullptr},
    {"--feedback",     0,        GRADE,                    nullptr},
    {"--moodle-worksheet", 0,    GRADE,                    nullptr},
    {"--feedback-zip", 0,        GRADE,                    nullptr},
    {"--strict-total", 0,        CHECK | GRADE,            nullptr},
    {"--steps",        0,        QUIZ | EXERCISE_SET,      nullptr},
    {"--page-url",     0,        QUIZ,                     nullptr},
    {"--fields",       0,        EXERCISE_SET,             "--handouts"},
    {"--title",        0,        EXERCISE_SET,             "--handouts"},
    {"--note",         0,        EXERCISE_SET,             "--handouts"},
    {"--exam",         0,        QUIZ,                     nullptr},
    {"--weights",      0,        QUIZ,                     nullptr},
};

// The options given, as the table names them, each with its value.
std::vector<GivenOption> givenOptions(const CLI::App& app, const Options& o)
{
    std::vector<GivenOption> given;
    for (const OptionRule& rule : OPTION_TABLE) {
        const CLI::Option* option = app.get_option_no_throw(rule.option);
        if (option == nullptr || option->count() == 0) continue;
        // --format text is the default reports, not the export mode.
        if (std::string(rule.option) == "--format" && o.format == "text") continue;
        // Beside --opengl, --format chooses that mode's form, not the export mode.
        if (std::string(rule.option) == "--format" && o.opengl) continue;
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
    // --paper, --decimals and --steps, shared by several modes, need what uses them there:
    // beside --exercise-set the handouts, in a sheet's modes --paper a sheet.
    const auto given = [&app](const char* name) {
        const CLI::Option* option = app.get_option_no_throw(name);
        return option != nullptr && option->count() > 0;
    };
    for (const char* option : {"--paper", "--decimals", "--steps"}) {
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

// A parse error from CLI11 with the user's text made printable and short.
std::string parseErrorText(const std::string& what)
{
    constexpr size_t LONGEST = 200;
    const std::string shown = printableText(what);
    return shown.size() <= LONGEST ? shown : shown.substr(0, LONGEST) + "...";
}

// A command line CLI11 refused, in our words and the chosen language: each fault on a line
// of its own, then where the options are told.
void printCommandLineError(const CLI::App& app, const CLI::ParseError& e)
{
    std::vector<std::string> options;
    for (const CLI::Option* option : app.get_options()) options.push_back(option->get_name());
    // The class, not get_name(): an ExtrasError carries the application's name there.
    const CommandLineError::Kind kind =
        dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr        ? CommandLineError::Extras
        : dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr ? CommandLineError::ArgumentMismatch
        : dynamic_cast<const CLI::ConversionError*>(&e) != nullptr  ? CommandLineError::Conversion
                                                                    : CommandLineError::Other;
    const CommandLineError error{kind, e.what(), app.remaining(false)};
    std::string text;
    for (const std::string& line : commandLineErrorLines(error, options)) {
        text += (text.empty() ? "" : "\nview-steps: ") + parseErrorText(line);
    }
    std::fprintf(stderr, _("view-steps: %s\nRun view-steps --help for the options.\n"),
                 text.c_str());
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
        return runReports(o);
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
    app.add_flag("--opengl", o.opengl,
                 _("instead of the reports, the same view in OpenGL's terms: gluLookAt's eye, "
                   "center and up, glFrustum's or glOrtho's arguments (and the oblique shear), "
                   "their matrices, P·V and the fixed map from the textbook's canonical volume "
                   "into OpenGL's clip space, the corners in both; with --format latex or json "
                   "(e.g. --opengl house.view)"));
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
                     "title, the id and names (--fields), the view file, the world's picture "
                     "and an empty grid for each step asked, each student from a new sheet, on "
                     "--paper (a4 or letter), grids for --decimals (1 to 6, default 3) (e.g. "
                     "--handouts handouts.pdf)"))
        ->type_name(_("FILE"));
    app.add_option("--handout-keys", o.handoutKeys,
                   _("with --handouts, the same pages with every grid filled, for the teacher "
                     "(e.g. --handout-keys keys.pdf)"))
        ->type_name(_("FILE"));
    app.add_option("--fields", o.fields,
                   _("with --handouts, the roster's columns printed on each page, by name, apart "
                     "by commas; default the id and the columns of names (e.g. --fields "
                     "id,nombre,apellidos)"))
        ->type_name(_("LIST"));
    app.add_option("--title", o.title,
                   _("with --handouts, the title printed at the top of each page instead of the "
                     "--course text, which the views stay made from (e.g. --title \"Examen "
                     "parcial\")"))
        ->type_name(_("TEXT"));
    app.add_option("--note", o.note,
                   _("with --handouts, a line of instructions under the title: date, time, "
                     "materials (e.g. --note \"90 minutes, calculator allowed\")"))
        ->type_name(_("TEXT"));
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
    app.add_option("--id-column", o.idColumn,
                   _("the roster's column of ids, when it is not \"id\" or one of the usual names "
                     "(ID number, Número de ID, Identificador, …) (e.g. --id-column "
                     "Expediente)"))
        ->type_name(_("NAME"));
    app.add_option("--max-mark", o.maxMark,
                   _("the mark of every step right in the sheet's mark column, above 0 and up to "
                     "1000, default 10 (e.g. --max-mark 100)"))
        ->type_name("N");
    app.add_option("--summary", o.summary, _("write --grade's summary into FILE instead of stderr "
                                             "(e.g. --summary summary.txt)"))
        ->type_name(_("FILE"));
    app.add_option("--sheet", o.sheet,
                   _("write --grade's sheet into FILE instead of stdout: a spreadsheet when its "
                     "name ends in .xlsx (numbers as numbers, the header row frozen), CSV "
                     "otherwise (e.g. --sheet grades.xlsx)"))
        ->type_name(_("FILE"));
    app.add_option("--feedback", o.feedback,
                   _("write each student's feedback into DIR/ID.txt, made if missing: every "
                     "step's verdict, every wrong element, the slips (e.g. --feedback back)"))
        ->type_name(_("DIR"));
    app.add_option("--moodle-worksheet", o.moodleWorksheet,
                   _("the Moodle assignment's grading worksheet (CSV), for --grade: who each "
                     "participant of the download is; with --out FILE2.csv, the worksheet with "
                     "Grade and Feedback comments filled, to upload back (e.g. --moodle-worksheet "
                     "worksheet.csv --out graded.csv)"))
        ->type_name(_("FILE"));
    app.add_option("--feedback-zip", o.feedbackZip,
                   _("write each student's feedback into FILE.zip in Moodle's names, for \"Upload "
                     "multiple feedback files in a zip\" (e.g. --feedback-zip feedback.zip)"))
        ->type_name(_("FILE"));
    app.add_flag("--strict-total", o.strictTotal,
                 _("judge the total against its exact value only, with --check or --grade: no "
                   "spread of hand work and no \"follows from your steps\""));
    app.add_option("--quiz", o.quiz,
                   _("write a Moodle question bank (Moodle XML, Cloze questions) of N views into "
                     "--out FILE.xml, variant i the view --exercise-set gives the id i; each "
                     "element asked to --decimals D (1 to 6, default 3), one unit of the last "
                     "decimal either way (e.g. --quiz 200 --out bank.xml)"))
        ->type_name("N");
    app.add_option("--steps", o.steps,
                   _("the matrices a --quiz question or the --handouts ask, by symbol, apart by "
                     "commas; default every step and the total (e.g. --steps R,total)"))
        ->type_name(_("LIST"));
    app.add_option("--page-url", o.pageUrl,
                   _("the web page's address: each --quiz question links to its view there, "
                     "the answers hidden (e.g. --page-url https://example.org/view-steps/)"))
        ->type_name("URL");
    app.add_flag("--exam", o.exam,
                 _("with --quiz, questions for an exam: no invitation to paste the view into "
                   "view-steps or the page, and no link to the page"));
    app.add_option("--weights", o.weights,
                   _("with --quiz, how a question's points are shared: steps (default, each "
                     "matrix asked weighs the same) or elements (one point a blank) (e.g. "
                     "--weights elements)"))
        ->type_name("W");
    app.add_option("--decimals", o.decimals,
                   _("the fewest decimals --check and --grade ask for, 0 to 6, default 3: a value "
                     "written with fewer is right only when it is the exact value (see \"Checking "
                     "answers\" below) (e.g. --decimals 4)"))
        ->type_name("N");
    app.add_option("--tolerance", o.tolerance,
                   _("replace the rule of --check and --grade by an absolute bound: a value, the "
                     "total too, is right when |given - exact| <= T or |given - report| <= T "
                     "(e.g. --tolerance 0.001)"))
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
           "the view's numbers as written). A value written with d decimals, d at least 3\n"
           "(--decimals N) and counted as at most 6, is right when it is within one unit of its\n"
           "last decimal of the exact value rounded to d decimals: one off in the last digit\n"
           "either way is right, two off is wrong. For 0.70710678: 0.707, 0.706, 0.708, 0.7071,\n"
           "0.707106 and 0.707108 are right; 0.705 and 0.7061 are wrong. With fewer decimals\n"
           "only the exact value is right (1, 0, -18, 0.5): 0.7 and 0.71 are wrong (\"write at\n"
           "least 3 decimals\"). A value copied from the report (six decimals, as -36.599998 for\n"
           "-36.6) is right. --tolerance T replaces the rule: right when |given - exact| <= T (or\n"
           "|given - report| <= T), for every value, the total too.\n"
           "  The total is also right within the spread of hand work: the totals a student gets\n"
           "multiplying the steps by hand, from T1, from the last step or from both ends, each\n"
           "partial product rounded to w decimals, cut to w decimals, or not rounded at all; w is\n"
           "the fewest decimals among the given matrices that show decimals (each counted by its\n"
           "most), at least the --decimals floor and at most 6. An element is right within one\n"
           "unit of its last decimal of the range those totals span. The steps multiplied are the\n"
           "student's right steps, and the key's rounded to w for the others, also when the total\n"
           "is given alone. For the built-in view with every step to 3 decimals, the hand totals'\n"
           "element (1,4) spans 0.092 to 0.115 (exact 0.093239): 0.091 to 0.116 are right, 0.117\n"
           "and 0.190 are wrong. A total worked the same way from the student's own steps, some\n"
           "wrong, \"follows from your steps\" (right in the grade sheet) when at most one step\n"
           "is wrong, or every wrong step is a named slip and most steps are right; under\n"
           "--tolerance, within T of the exact product of those steps. --strict-total judges the\n"
           "total against its exact value only. A slip in a total worked by hand is named as in\n"
           "an exact one, the slip's product judged by the same spread.\n"),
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
        printCommandLineError(app, e);
        return EXIT_BAD_INPUT;
    }
    if (const int status = judgeCommandLine(app, o); status != EXIT_DONE) {
        return status;
    }
    switch (o.mode) {
    case REPORTS:
        return runReports(o);
    case EXPORT:
        return runExport(o);
    case CHECK:
        return runCheck(o);
    case SHOW:
        return runShow(o);
    case EXPLORE:
        return runExplore(o);
    case EXERCISE:
        return runExercise(o);
    case EXERCISE_SET:
        return runExerciseSet(o);
    case GRADE:
        return runGrade(o);
    case OPENGL:
        return runOpenGl(o);
    case QUIZ:
        return runQuiz({o.quiz, o.out, o.course, o.kind, o.method, o.decimals, o.steps, o.pageUrl,
                        o.exam, o.weights});
    }
    return runReports(o);
}
