/*
 * Keeps the program's commands and options in two constant tables and derives from them the rules
 * for refusing options, the help text and a bash completion script, so that the three agree. The
 * older spelling is judged by judgeOptions, which finds the mode among the options given and tests
 * each row's modes; a command is judged by judgeCommandOptions, which starts from the command's
 * mode and tests each row's commands. Both gather messages in a verdict, while help and completion
 * build strings for their callers. The tables hold text marked with N_(), and it passes through
 * _() when a message or the help is put together.
 */
#include "option_table.h"

#include "i18n.h"

#include <algorithm>
#include <utility>

namespace {

// The modes that work on the user's view, in the spelling without commands.
constexpr ModeSet VIEW_MODES = REPORTS | EXPORT | CHECK | SHOW | EXPLORE | OPENGL;
// The modes beside which the sheet of stages may be drawn.
constexpr ModeSet SHEET_MODES = REPORTS | EXPORT | SHOW;
// The commands that take --kind and --method.
constexpr CommandSet KIND_COMMANDS =
    VIEW_COMMANDS | EXERCISE_COMMAND | EXERCISES_COMMAND | HANDOUTS_COMMAND | QUIZ_COMMAND;
// The commands that write an exercise set.
constexpr CommandSet SET_COMMANDS = EXERCISES_COMMAND | HANDOUTS_COMMAND;
// stages takes the sheet's file as its argument and show takes it through --stages, so the options
// that shape a sheet (--size, --paper) belong to both.
constexpr CommandSet SHEET_COMMANDS = STAGES_COMMAND | SHOW_COMMAND;

using C = Completion;
using O = Options;

}  // namespace

// MAIN stays first, because commandRow falls back on the front row, and its empty name keeps it
// out of commandNamed. The last field names the arguments by their rows in OPTION_TABLE, in the
// order the usage prints them. Several rows may share a mode: exercises and handouts both run
// EXERCISE_SET, and olderSpellings then credits a shared argument to the row that comes first.
const std::vector<CommandRow> COMMAND_TABLE = {
    {MAIN, "", N_("the step reports of the view"), REPORTS, {VIEW_FILE_OPTION}},
    {CHECK_COMMAND, "check",
     N_("check a student's answers, step by step"), CHECK,
     {"--check", VIEW_FILE_OPTION}},
    {EXERCISE_COMMAND, "exercise", N_("an exercise view file for a seed, on stdout"),
     EXERCISE, {"--exercise"}},
    {EXERCISES_COMMAND, "exercises",
     N_("an exercise per student of a roster"), EXERCISE_SET,
     {"--exercise-set"}},
    {HANDOUTS_COMMAND, "handouts",
     N_("the exercises of a roster, printed into a PDF"), EXERCISE_SET,
     {"--exercise-set", "--handouts"}},
    {GRADE_COMMAND, "grade", N_("a class's answers graded into one grade sheet"), GRADE,
     {"--grade"}},
    {QUIZ_COMMAND, "quiz", N_("a Moodle question bank (Moodle XML) of N views"), QUIZ, {"--quiz"}},
    {STAGES_COMMAND, "stages", N_("every step's effect drawn into a sheet"),
     REPORTS, {"--stages", VIEW_FILE_OPTION}},
    {SHOW_COMMAND, "show", N_("a window drawing the house through the total"), SHOW,
     {VIEW_FILE_OPTION}},
    {EXPLORE_COMMAND, "explore",
     N_("the explorer: change the view with keys"), EXPLORE,
     {VIEW_FILE_OPTION}},
    {OPENGL_COMMAND, "opengl", N_("the view in OpenGL's terms: gluLookAt, glFrustum, glOrtho"),
     OPENGL, {VIEW_FILE_OPTION}},
};

// The order of the rows is the order of the older spelling's messages: its mode options
// first, then the others. An option given in a mode or command outside its row is a usage
// error (exit 2) with the row's words: "--explain: not with --check", "--explain: not with
// check", "--tolerance: only with --check or --grade", "--size: only with --stages".
const std::vector<OptionRow> OPTION_TABLE = {
    // The mode options of the older spelling, each an argument of its command.
    {"--check", N_("ANSWERS"),
     N_("the student's answers, each step written as the reports print it (see \"Files\"), "
        "- for standard input (e.g. answers.txt)"),
     0, C::File, &O::check, nullptr, CHECK, CHECK, nullptr},
    {"--show", nullptr,
     N_("open a window that draws the house through the total and prints the reports "
        "on every redraw (e.g. --show)"),
     0, C::None, nullptr, nullptr, SHOW, SHOW, nullptr},
    {"--explore", nullptr,
     N_("open the explorer: change the view's numbers, kind and method with keys and "
        "watch every step; prints the reports at start and after each change "
        "(e.g. --explore)"),
     0, C::None, nullptr, nullptr, EXPLORE, EXPLORE, nullptr},
    {"--exercise", N_("SEED"),
     N_("a whole number from 0 to 4294967295; the same seed, kind and method give the same "
        "view (e.g. 42)"),
     0, C::None, &O::exercise, nullptr, EXERCISE, EXERCISE, nullptr},
    {"--exercise-set", N_("ROSTER"),
     N_("the roster, CSV with a header naming the column of ids (e.g. roster.csv)"),
     0, C::File, &O::exerciseSet, nullptr, EXERCISE_SET, EXERCISE_SET, nullptr},
    {"--grade", N_("DIR"),
     N_("the exercises' folder, DIR/ID.view, each checked as check does (e.g. ex)"),
     0, C::Folder, &O::grade, nullptr, GRADE, GRADE, nullptr},
    {"--quiz", "N",
     N_("the number of Cloze questions, one view each; variant i has the view exercises "
        "gives the id i (e.g. 200)"),
     0, C::None, &O::quiz, nullptr, QUIZ, QUIZ, nullptr},
    {"--opengl", nullptr,
     N_("instead of the reports, the same view in OpenGL's terms: gluLookAt's eye, "
        "center and up, glFrustum's or glOrtho's arguments (and the oblique shear), "
        "their matrices, P·V and the fixed map from the textbook's canonical volume "
        "into OpenGL's clip space, the corners in both; with --format latex or json "
        "(e.g. --opengl house.view)"),
     0, C::None, nullptr, &O::opengl, OPENGL, OPENGL, nullptr},  // its --format is its own
    {"--format", "F",
     N_("text (the reports, default), latex (a bmatrix per step) or json (for "
        "autograders)"),
     MAIN | STAGES_COMMAND | OPENGL_COMMAND, C::Format, &O::format, nullptr, EXPORT, EXPORT,
     nullptr, {{OPENGL_COMMAND, N_("text (default), latex or json, of the same terms")}}},
    // The view.
    {VIEW_FILE_OPTION, nullptr, N_("view file, - for standard input (e.g. examples/house.view)"),
     0, C::File, &O::file, nullptr, 0, VIEW_MODES, nullptr},
    {"--vrp", "X,Y,Z", N_("view reference point, world (e.g. --vrp 16,0,54)"), VIEW_COMMANDS,
     C::None, &O::vrp, nullptr, 0, VIEW_MODES, nullptr},
    {"--vpn", "X,Y,Z", N_("view-plane normal, world (e.g. --vpn 1,0,1)"), VIEW_COMMANDS,
     C::None, &O::vpn, nullptr, 0, VIEW_MODES, nullptr},
    {"--vup", "X,Y,Z", N_("view-up vector, world (e.g. --vup 0,1,0)"), VIEW_COMMANDS, C::None,
     &O::vup, nullptr, 0, VIEW_MODES, nullptr},
    {"--prp", "U,V,N", N_("projection reference point, (u, v, n) (e.g. --prp 0,25,28)"),
     VIEW_COMMANDS, C::None, &O::prp, nullptr, 0, VIEW_MODES, nullptr},
    {"--window", "UMIN,UMAX,VMIN,VMAX", N_("window on the view plane (e.g. --window=-20,20,-5,35)"),
     VIEW_COMMANDS, C::None, &O::window, nullptr, 0, VIEW_MODES, nullptr},
    {"--front", "F", N_("front plane, n = F (e.g. --front=-1)"), VIEW_COMMANDS, C::None,
     &O::front, nullptr, 0, VIEW_MODES, nullptr},
    {"--back", "B", N_("back plane, n = B (e.g. --back=-30)"), VIEW_COMMANDS, C::None, &O::back,
     nullptr, 0, VIEW_MODES, nullptr},
    {"--kind", "K",
     N_("1 | 2 | 3 | parallel | perspective | perspective-to-parallel; "
        "default the file's kind, else 3"),
     KIND_COMMANDS, C::Kind, &O::kind, nullptr, 0, VIEW_MODES | EXERCISE | EXERCISE_SET | QUIZ,
     nullptr},
    {"--method", "M",
     N_("documented or textbook; default the file's, else documented"),
     KIND_COMMANDS, C::Method, &O::method, nullptr, 0,
     VIEW_MODES | EXERCISE | EXERCISE_SET | QUIZ, nullptr},
    {"--explain", nullptr,
     N_("after the reports: u, v, n, CW, DOP, d, zmin and the view volume's corners "
        "before and after the total"),
     MAIN | STAGES_COMMAND, C::None, nullptr, &O::explain, 0, REPORTS, nullptr},
    // The sheet of stages.
    {"--stages", N_("FILE"),
     N_("draw every step's effect on the house and the view volume into a sheet, "
        ".png or .svg (one tall sheet) or .pdf (pages to print) "
        "(e.g. --stages steps.png)"),
     SHOW_COMMAND, C::File, &O::stages, nullptr, 0, SHEET_MODES, nullptr,
     {{STAGES_COMMAND,
       N_("the sheet: .png or .svg (one tall sheet) or .pdf (pages to print) (e.g. steps.png)")}}},
    {"--size", N_("WIDTH"),
     N_("the sheet's width: PNG pixels, and the vector sheets alike; 600 to 8000, "
        "default 1500 (e.g. --size 2400)"),
     SHEET_COMMANDS, C::None, &O::size, nullptr, 0, SHEET_MODES, "--stages"},
    {"--paper", N_("PAPER"),
     N_("the paper of a .pdf sheet, a4 (default) or letter, portrait (e.g. --paper letter)"),
     SHEET_COMMANDS | HANDOUTS_COMMAND, C::Paper, &O::paper, nullptr, 0,
     SHEET_MODES | EXERCISE_SET, nullptr,
     {{HANDOUTS_COMMAND,
       N_("the PDFs' paper, a4 (default) or letter")}}},
    // The handouts.
    {"--handouts", N_("HANDOUTS"),
     N_("the students' PDF: each exercise from a new sheet, its view file, the world's "
        "picture and an empty grid per step asked"),
     0, C::File, &O::handouts, nullptr, 0, EXERCISE_SET, nullptr},
    {"--handout-keys", N_("FILE"),
     N_("the same pages with every grid filled, for the teacher"),
     HANDOUTS_COMMAND, C::File, &O::handoutKeys, nullptr, 0, EXERCISE_SET, "--handouts"},
    // Checking answers.
    {"--tolerance", "T",
     N_("instead of the decimals' rule: right within T of the exact value or the report's, "
        "the total too"),
     CHECK_COMMAND | GRADE_COMMAND, C::None, &O::tolerance, nullptr, 0, CHECK | GRADE, nullptr},
    {"--decimals", "N",
     N_("the fewest decimals asked for, 0 to 6, default 3"),
     CHECK_COMMAND | GRADE_COMMAND | QUIZ_COMMAND | HANDOUTS_COMMAND, C::None, &O::decimals,
     nullptr, 0, CHECK | GRADE | QUIZ | EXERCISE_SET, nullptr,
     {{QUIZ_COMMAND | HANDOUTS_COMMAND,
       N_("the decimals of each element asked, 1 to 6, default 3")}}},
    // A class.
    {"--out", N_("OUT"),
     N_("the exercises' folder, OUT/ID.view, made with the folders above it if missing; "
        "needed"),
     SET_COMMANDS | QUIZ_COMMAND | GRADE_COMMAND, C::File, &O::out, nullptr, 0,
     EXERCISE_SET | QUIZ | GRADE, nullptr,
     {{QUIZ_COMMAND, N_("the bank's file, Moodle XML; needed (e.g. --out bank.xml)")},
      {GRADE_COMMAND,
       N_("the --moodle-worksheet with Grade and Feedback comments filled, to upload "
          "back")}}},
    {"--moodle-worksheet", N_("FILE"),
     N_("the Moodle assignment's grading worksheet (CSV): who each participant of the "
        "download is"),
     GRADE_COMMAND, C::File, &O::moodleWorksheet, nullptr, 0, GRADE, nullptr},
    {"--feedback-zip", N_("FILE"),
     N_("each student's feedback in FILE.zip, in Moodle's names, for \"Upload multiple "
        "feedback files in a zip\""),
     GRADE_COMMAND, C::File, &O::feedbackZip, nullptr, 0, GRADE, nullptr},
    {"--keys", N_("KEYS"),
     N_("the answer keys' folder, KEYS/ID.txt: the reports, as check reads them; made if "
        "missing"),
     SET_COMMANDS, C::Folder, &O::keys, nullptr, 0, EXERCISE_SET, nullptr},
    {"--course", N_("TEXT"),
     N_("text that makes another course's exercises differ from this one's "
        "(e.g. --course \"Graphics 2026\")"),
     SET_COMMANDS | QUIZ_COMMAND, C::None, &O::course, nullptr, 0, EXERCISE_SET | QUIZ, nullptr},
    {"--force", nullptr,
     N_("replace the exercises and keys already there with other contents; without it, "
        "such a file is an error and nothing is written"),
     SET_COMMANDS, C::None, nullptr, &O::force, 0, EXERCISE_SET, nullptr},
    {"--answers", N_("DIR"), N_("the answers: a folder of ID.txt, or Moodle's download, unpacked or its .zip; "
        "needed"),
     GRADE_COMMAND, C::Folder, &O::answers, nullptr, 0, GRADE, nullptr},
    {"--roster", N_("FILE"),
     N_("the roster: its students in its order, its other columns in the sheet "
        "(e.g. --roster roster.csv)"),
     GRADE_COMMAND, C::File, &O::roster, nullptr, 0, GRADE, nullptr},
    {"--id-column", N_("NAME"),
     N_("the roster's column of ids, when it is not \"id\" or one of the usual names "
        "(ID number, Número de ID, …)"),
     SET_COMMANDS | GRADE_COMMAND, C::None, &O::idColumn, nullptr, 0, EXERCISE_SET | GRADE,
     nullptr},
    {"--max-mark", "N",
     N_("the mark of every step right, above 0 and up to 1000, default 10 "
        "(e.g. --max-mark 100)"),
     GRADE_COMMAND, C::None, &O::maxMark, nullptr, 0, GRADE, nullptr},
    {"--summary", N_("FILE"),
     N_("write the summary into FILE instead of stderr"),
     GRADE_COMMAND, C::File, &O::summary, nullptr, 0, GRADE, nullptr},
    {"--sheet", N_("FILE"),
     N_("write the grade sheet into FILE instead of stdout: a spreadsheet for .xlsx, "
        "else CSV"),
     GRADE_COMMAND, C::File, &O::sheet, nullptr, 0, GRADE, nullptr},
    {"--feedback", N_("DIR"),
     N_("write each student's feedback into DIR/ID.txt, made if missing: verdicts, "
        "wrong elements, slips"),
     GRADE_COMMAND, C::Folder, &O::feedback, nullptr, 0, GRADE, nullptr},
    {"--strict-total", nullptr,
     N_("judge the total against its exact value only: no spread of hand work and no "
        "\"follows from your steps\""),
     CHECK_COMMAND | GRADE_COMMAND, C::None, nullptr, &O::strictTotal, 0, CHECK | GRADE,
     nullptr},
    {"--steps", N_("LIST"),
     N_("the matrices asked, by symbol, apart by commas; default every step and the total "
        "(e.g. --steps R,total)"),
     QUIZ_COMMAND | HANDOUTS_COMMAND, C::None, &O::steps, nullptr, 0, QUIZ | EXERCISE_SET,
     nullptr},
    {"--page-url", "URL",
     N_("the web page's address: each question links to its view there, the answers hidden "
        "(e.g. --page-url https://example.org/view-steps/)"),
     QUIZ_COMMAND, C::None, &O::pageUrl, nullptr, 0, QUIZ, nullptr},
    {"--fields", N_("LIST"),
     N_("the roster's columns printed on each page, apart by commas; default the id and "
        "the name columns"),
     HANDOUTS_COMMAND, C::None, &O::fields, nullptr, 0, EXERCISE_SET, "--handouts"},
    {"--title", N_("TEXT"),
     N_("the title atop each page instead of the --course text, which still makes the "
        "views"),
     HANDOUTS_COMMAND, C::None, &O::title, nullptr, 0, EXERCISE_SET, "--handouts"},
    {"--note", N_("TEXT"),
     N_("a line of instructions under the title: date, time, materials (e.g. --note \"90 "
        "minutes, calculator allowed\")"),
     HANDOUTS_COMMAND, C::None, &O::note, nullptr, 0, EXERCISE_SET, "--handouts"},
    {"--exam", nullptr,
     N_("questions for an exam: no invitation to paste the view into view-steps or the page, "
        "and no link to the page"),
     QUIZ_COMMAND, C::None, nullptr, &O::exam, 0, QUIZ, nullptr},
    {"--weights", "W",
     N_("how a question's points are shared: steps (default, each matrix asked weighs the "
        "same) or elements (one point a blank) (e.g. --weights elements)"),
     QUIZ_COMMAND, C::None, &O::weights, nullptr, 0, QUIZ, nullptr},
};

// Finds the command a word names, or gives nullptr, so the caller can tell a command from another
// word such as a view file. The pointer leads into COMMAND_TABLE and is valid as long as the table
// is.
const CommandRow* commandNamed(const std::string& name)
{
    for (const CommandRow& row : COMMAND_TABLE) {
        // MAIN's name is the empty string; without the first test an empty word on the command
        // line would match it.
        if (row.command != MAIN && name == row.name) return &row;
    }
    return nullptr;
}

// Picks the wording for one command: the first entry of helpFor whose commands include it, else
// the row's general text. For --decimals, quiz gets the entry that says 1 to 6, while check falls
// through to the row's 0 to 6. The result is the untranslated text, so callers pass it through _()
// before showing it.
const char* helpOf(const OptionRow& row, Command command)
{
    for (const CommandHelp& own : row.helpFor) {
        if ((own.commands & command) != 0) return own.help;
    }
    return row.help;
}

// Gives a reference, so there must be a row to return even when none matches: the front one,
// MAIN's.
const CommandRow& commandRow(Command command)
{
    for (const CommandRow& row : COMMAND_TABLE) {
        if (row.command == command) return row;
    }
    return COMMAND_TABLE.front();
}

namespace {

// Looks up an option by its exact spelling. The judges skip an option that gets nullptr here, so a
// word without a row causes no message from them.
const OptionRow* ruleOf(const std::vector<OptionRow>& table, const std::string& option)
{
    for (const OptionRow& rule : table) {
        if (option == rule.option) return &rule;
    }
    return nullptr;
}

// Tells whether an option was given at all, whatever its value; an empty value is reported apart
// by emptyValue, so it still satisfies another option's need.
bool isGiven(const std::vector<GivenOption>& given, const char* option)
{
    return std::any_of(given.begin(), given.end(),
                       [&](const GivenOption& g) { return g.option == option; });
}

// "--check or --grade": the options that choose any of modes.
std::string choosersOf(const std::vector<OptionRow>& table, ModeSet modes)
{
    // The names are gathered before any joining, because the \"or\" goes before the last one and
    // the loop has to know which that is. They come in table order, not in the order of the
    // command line.
    std::vector<std::string> names;
    for (const OptionRow& rule : table) {
        // An option that chooses no mode has chooses 0 and drops out here. For CHECK | GRADE the
        // rows of --check and --grade remain.
        if ((rule.chooses & modes) != 0) names.push_back(rule.option);
    }
    std::string text;
    // With three names the text grows as \"--show\", then \"--show, --explore\", then \"--show,
    // --explore or --check\". A single name is left as it is, and an empty list gives an empty
    // text.
    for (size_t i = 0; i < names.size(); ++i) {
        // TRANSLATORS: the last two of a list of options, "--show, --explore or --check".
        text = i == 0 ? names[i] : i + 1 == names.size()
                                       ? formatText(_("%s or %s"), text.c_str(), names[i].c_str())
                                       : text + ", " + names[i];
    }
    return text;
}

// The message for an option that has no effect in the chosen mode.
std::string refusal(const std::vector<OptionRow>& table, const std::string& option,
                    const OptionRow& rule, const OptionRow* chooser)
{
    // No chooser means that the mode is the caller's default and there is no option to blame, so
    // the message names the options that would make this one valid: --keys alone gives \"--keys:
    // only with --exercise-set\".
    if (chooser == nullptr) {
        return formatText(_("%s: only with %s"), option.c_str(),
                          choosersOf(table, rule.modes).c_str());
    }
    // The view file is a bare word with no flag the user typed, so the message is put the other
    // way round: \"--grade: takes no view file\".
    if (option == VIEW_FILE_OPTION) {
        return formatText(_("%s: takes no view file"), chooser->option);
    }
    return formatText(_("%s: not with %s"), option.c_str(), chooser->option);
}

// An empty value given, as the error says it; empty when the value is there.
std::string emptyValue(const GivenOption& g)
{
    // A flag without a value has takesValue false and passes, though its value is empty too. An
    // empty result means there is nothing to report, which is what both judges test for.
    if (!g.takesValue || !g.value.empty()) return "";
    return g.option == VIEW_FILE_OPTION ? std::string(_("the view file name is empty"))
                                        : formatText(_("%s: the value is empty"), g.option.c_str());
}

}  // namespace

// Works in two passes, since whether an option is refused depends on the mode, and the mode may
// come from an option given later on the command line. Messages are collected rather than stopping
// at the first, so a user sees several mistakes at once; the verdict's mode is set even when there
// are errors.
OptionVerdict judgeOptions(const std::vector<OptionRow>& table, ModeSet defaultMode,
                           const std::vector<GivenOption>& given)
{
    OptionVerdict verdict{defaultMode, {}};
    std::vector<std::string>& errors = verdict.errors;
    // The mode: the first mode option given; any other one given with it is refused.
    const OptionRow* chooser = nullptr;
    // Walks the table and not the given options, so the outcome does not hang on the order typed:
    // --grade with --check in either order chooses CHECK, whose row comes first, and reports
    // \"--grade: not with --check\".
    for (const OptionRow& rule : table) {
        if (rule.chooses == 0 || !isGiven(given, rule.option)) continue;
        if (chooser == nullptr) {
            chooser = &rule;
            // The mode option's bit replaces the default whole; it is not added to it. The tests
            // below therefore see one mode.
            verdict.mode = rule.chooses;
        } else {
            errors.push_back(formatText(_("%s: not with %s"), rule.option, chooser->option));
        }
    }
    for (const GivenOption& g : given) {
        const OptionRow* rule = ruleOf(table, g.option);
        if (rule == nullptr) continue;
        // Tested before mode options are skipped, so that an empty value for --check or --grade is
        // reported as well.
        if (std::string empty = emptyValue(g); !empty.empty()) errors.push_back(empty);
        // Mode options were settled by the first loop, where a second one already got its message;
        // going on would report it twice.
        if (rule->chooses != 0) continue;
        // The row's modes are a set of bits and the verdict's mode is one of them. For --size with
        // --check, SHEET_MODES has no CHECK bit, so the message is \"--size: not with --check\".
        if ((rule->modes & verdict.mode) == 0) {
            errors.push_back(refusal(table, g.option, *rule, chooser));
        } else if (rule->needs != nullptr && !isGiven(given, rule->needs)) {
            // Reached when the mode fits but the companion option is absent, so an option gets one
            // of these two messages and not both. For --size with the reports and no sheet asked
            // for, it is \"--size: only with --stages\".
            errors.push_back(formatText(_("%s: only with %s"), g.option.c_str(), rule->needs));
        }
    }
    return verdict;
}

// The counterpart of judgeOptions for the spelling with commands. The mode is known from the
// command's row, so one pass is enough, and the rows' commands decide what is allowed instead of
// their modes.
OptionVerdict judgeCommandOptions(const std::vector<OptionRow>& table, const CommandRow& command,
                                  const std::vector<GivenOption>& given)
{
    OptionVerdict verdict{command.mode, {}};
    std::vector<std::string>& errors = verdict.errors;
    // A command's arguments are in given under their rows' option names, ANSWERS of check as
    // \"--check\". This tells them from the options proper.
    const auto isArgument = [&command](const std::string& option) {
        return std::any_of(command.arguments.begin(), command.arguments.end(),
                           [&](const char* argument) { return option == argument; });
    };
    for (const GivenOption& g : given) {
        const OptionRow* rule = ruleOf(table, g.option);
        if (rule == nullptr) continue;
        if (std::string empty = emptyValue(g); !empty.empty()) errors.push_back(empty);
        // Arguments skip the tests below: rows such as --check and the view file have commands 0,
        // and the --stages row lists show but not stages, so each would be refused by the command
        // it belongs to.
        if (isArgument(g.option)) continue;
        // The message names the command as typed, \"--size: not with check\", since no mode option
        // was given that could be named.
        if ((rule->commands & command.command) == 0) {
            errors.push_back(formatText(_("%s: not with %s"), g.option.c_str(), command.name));
        } else if (rule->needs != nullptr && !isGiven(given, rule->needs)) {
            // The needed option may be the command's own argument: under handouts, --handout-keys
            // needs --handouts, and the PDF's name is given under that option, so the need is met.
            // The same holds for --size under stages.
            errors.push_back(formatText(_("%s: only with %s"), g.option.c_str(), rule->needs));
        }
        // --format latex or json turns the reports into their export; another command's
        // --format (opengl's) is its own.
        if (rule->chooses == EXPORT && g.value != "text" && command.mode == REPORTS) {
            // Under opengl the command's mode is OPENGL, so a --format there leaves it alone. An
            // empty value also differs from \"text\" and gets here, but it has already added its
            // error above.
            verdict.mode = EXPORT;
        }
    }
    return verdict;
}

namespace {

// The columns text takes on a terminal: its UTF-8 characters, every one a column wide.
size_t columns(const std::string& text)
{
    // In UTF-8 each byte after a character's first has the form 10xxxxxx, so counting the bytes
    // that lack it counts characters: \"Número\" is 7 bytes and 6 columns. Plain size() would
    // break lines with accents too early and misalign the lists.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// text broken at spaces into lines of at most width columns (a longer word on a line of its
// own), its first line starting at column first, the others indented by indent spaces;
// every line ends in "\n".
std::string wrapped(const std::string& text, size_t width, size_t indent, size_t first = 0)
{
    // A greedy fill: words go into line, and out receives a line once the next word no longer
    // fits. With width 10 and indent 2, \"alpha beta gamma\" puts alpha and beta on the first line
    // (5 + 1 + 4 = 10 still fits), then gamma would need 16, so the result is \"alpha beta\", a
    // break, two spaces and \"gamma\".
    std::string out;
    std::string line;
    size_t used = first;  // the columns the line takes so far
    size_t at = 0;
    while (at < text.size()) {
        // find gives npos after the last word; min turns it into the text's end, so the last word
        // is taken whole and at passes the end, which stops the loop.
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        // The first test lets a line's first word through at any length. Without it a word wider
        // than the room left would cause a break before it and leave a line with nothing on it.
        if (!line.empty() && used + 1 + columns(word) > width) {
            // The indentation goes straight to out and is counted in used, but stays out of line,
            // so that an empty line still means \"no word yet\" and no joining space is added
            // before the first word.
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
            used = indent;
        }
        if (!line.empty()) {
            line += ' ';
            ++used;
        }
        line += word;
        used += columns(word);
    }
    // The last line has not been written yet, so it is added here. An empty text gives a single
    // line break. The first line gets no spaces for first: the caller has already written what
    // stands before it.
    return out + line + "\n";
}

// A closing section ("Files:\n  A view file ...") wrapped again paragraph by paragraph: a
// paragraph runs from a line to the one before the first whose indentation differs from
// its second line's (or a blank line, or a heading that ends in ":"), and keeps its first
// line's indentation and its other lines'. A sample to copy (a line indented by four spaces
// or more, an example command line) is kept whole.
std::string wrappedParagraphs(const std::string& text, size_t width)
{
    // Splits at line breaks. The break that ends the text adds no empty line after it, because at
    // then equals the size and the loop stops.
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // A line of nothing but spaces has no first non-space character; min makes its indentation its
    // whole length, so the substr calls below stay in range.
    const auto indentOf = [](const std::string& line) {
        return std::min(line.find_first_not_of(' '), line.size());
    };
    // What is not prose is copied as it stands: blank lines, samples indented by four or more, and
    // example commands. rfind with position 0 tests the start of the line, not the rest of it.
    // Since a blank line is no prose, back() below has a character to read.
    const auto isProse = [&](const std::string& line) {
        return !line.empty() && indentOf(line) < 4 && line.rfind("  view-steps", 0) != 0;
    };
    std::string out;
    for (size_t i = 0; i < lines.size();) {
        if (!isProse(lines[i])) {
            out += lines[i++] + "\n";
            continue;
        }
        // The first line's indentation is kept apart from the others' because they may differ: \"
        // The total is also right ...\" starts at 2 and its next lines at 0.
        const size_t first = indentOf(lines[i]);
        std::string paragraph = lines[i].substr(first);
        size_t rest = first;
        // A heading such as \"Files:\" closes its paragraph at once; otherwise the text under it
        // would be drawn up onto the heading's line.
        bool ended = lines[i].back() == ':';
        ++i;
        // The second line sets the indentation that the rest must share. When there is none, rest
        // stays equal to first and a paragraph of one line wraps under its own start.
        if (!ended && i < lines.size() && isProse(lines[i])) rest = indentOf(lines[i]);
        // A change of indentation is what parts two paragraphs without a blank line between them.
        // In \"Checking answers\" the lines run at 0 until \"  The total ...\" at 2, which ends
        // the first paragraph and begins the next.
        while (!ended && i < lines.size() && isProse(lines[i]) && indentOf(lines[i]) == rest) {
            paragraph += " " + lines[i].substr(rest);
            ended = lines[i].back() == ':';
            ++i;
        }
        // The spaces are written here and passed again as first, so that wrapped counts them in
        // the first line's width without writing them a second time.
        out += std::string(first, ' ') + wrapped(paragraph, width, rest, first);
    }
    return out;
}

// A list of the help: each entry a name ("--kind K") and its description.
using Entries = std::vector<std::pair<std::string, std::string>>;

// The longest names that still share a line with their descriptions: of a command with its
// arguments, of an option with its value.
constexpr size_t LONGEST_COMMAND = 28;
// \"--moodle-worksheet FILE\" takes 23 columns and so shares its line; \"--window
// UMIN,UMAX,VMIN,VMAX\" takes 28 and gets a line of its own, rather than pushing every description
// to the right.
constexpr size_t LONGEST_OPTION = 24;

// The entries, each "  name" and its description from one column on, wrapped: the column
// two past the longest name of at most longest columns, at least 20; a longer name on a
// line of its own.
std::string listed(const Entries& entries, size_t width, size_t longest = LONGEST_OPTION)
{
    // Needs two passes over the entries: the column depends on all the names, so it must be known
    // before the first entry is written.
    size_t column = 20;
    for (const auto& e : entries) {
        // The 4 is the two spaces before a name and at least two after it: a longest name of 23
        // columns puts the descriptions at column 27. Names over the limit have no say in the
        // column.
        if (columns(e.first) <= longest) column = std::max(column, columns(e.first) + 4);
    }
    // On a narrow terminal the descriptions keep at least half the width. This can pull the column
    // under a name that was counted above; the test below then gives that name its own line.
    column = std::min(column, width / 2);
    std::string text;
    for (const auto& [name, description] : entries) {
        const std::string head = "  " + name;
        // The 2 is the smallest gap between a name and its description. With the column at 27, a
        // head of 25 columns still fits, and one of 26 is followed by a break and 27 spaces.
        // Either way the text stands at the column when the description starts.
        text += columns(head) + 2 > column ? head + "\n" + std::string(column, ' ')
                                            : head + std::string(column - columns(head), ' ');
        // The column is both the indentation and the starting point, as the name or the spaces
        // before it already fill the line up to there.
        text += wrapped(description, width, column, column);
    }
    return text;
}

// The row of option, which the table holds.
const OptionRow& rowOf(const char* option)
{
    // The row's name is made a std::string so that characters are compared; both sides are C
    // strings, and == on those would compare addresses.
    for (const OptionRow& row : OPTION_TABLE) {
        if (std::string(row.option) == option) return row;
    }
    return OPTION_TABLE.front();
}

// "--kind K": an option as the help names it.
std::string optionWithValue(const OptionRow& row)
{
    // The option keeps its spelling in every language and the value's name is translated:
    // ownOptions relies on getting the same text for the same row each time.
    return row.valueForm == nullptr ? row.option : std::string(row.option) + " " + _(row.valueForm);
}

// "ANSWERS [VIEW_FILE]": a command's arguments, the view file optional.
std::string argumentsOf(const CommandRow& command)
{
    std::string text;
    // Arguments are shown by their value's name, since the user types no option before them. The
    // view file's row has no value form, so its own option name serves as the name.
    for (const char* argument : command.arguments) {
        const OptionRow& row = rowOf(argument);
        const std::string name = row.valueForm != nullptr ? _(row.valueForm) : argument;
        // The view file gets brackets, as every command that takes one lists it as optional; the
        // comparison goes through std::string because both sides are C strings.
        text += (text.empty() ? "" : " ") +
                (argument == std::string(VIEW_FILE_OPTION) ? "[" + name + "]" : name);
    }
    return text;
}

// "view-steps check [OPTIONS] ANSWERS [VIEW_FILE]".
std::string usageOf(const CommandRow& command)
{
    std::string usage = "view-steps";
    // MAIN has an empty name, which would leave two spaces before the options: its usage reads
    // \"view-steps [OPTIONS] [VIEW_FILE]\".
    if (command.command != MAIN) usage += std::string(" ") + command.name;
    return usage + " [" + _("OPTIONS") + "] " + argumentsOf(command);
}

// A command's arguments and options, each with its help.
Entries optionsOf(const CommandRow& command)
{
    // The order here is the order of the printed list: the arguments, then the options in table
    // order, then --help.
    Entries entries;
    for (const char* argument : command.arguments) {
        const OptionRow& row = rowOf(argument);
        entries.emplace_back(row.valueForm != nullptr ? _(row.valueForm) : argument,
                             _(helpOf(row, command.command)));
    }
    // The options that choose nothing first: --format, which chooses the export, last.
    for (const bool chooser : {false, true}) {
        // The whole table is walked once for each value of chooser, which sorts the options into
        // two groups and keeps the table's order within each.
        for (const OptionRow& row : OPTION_TABLE) {
            // Rows with commands 0 match no command, so the older mode options stay out of these
            // lists; those that are arguments were added above.
            if ((row.commands & command.command) != 0 && (row.chooses != 0) == chooser) {
                entries.emplace_back(optionWithValue(row), _(helpOf(row, command.command)));
            }
        }
    }
    entries.emplace_back("-h,--help", _("Print this help message and exit"));
    return entries;
}

// A command's arguments and the options view-steps alone has not or does otherwise, each
// with its help for the command (and -h,--help when help is true), then the view's options
// it takes, by name in one line.
std::string ownOptions(const CommandRow& command, size_t width, bool help)
{
    // Splits what optionsOf gives into entries to explain here and names to mention in one line.
    // The entries carry only text, so the row behind each is found again by its printed name.
    Entries entries;
    std::string shared;
    for (const auto& e : optionsOf(command)) {
        const OptionRow* row = nullptr;
        for (const OptionRow& r : OPTION_TABLE) {
            // An argument such as ANSWERS is no row's printed option, and the view file is shut
            // out by the second test, so for both row stays nullptr and they are listed with their
            // help.
            if (optionWithValue(r) == e.first && r.option != std::string(VIEW_FILE_OPTION)) row = &r;
        }
        // A view's option that does here what view-steps --help says goes in the line.
        if (row != nullptr && (row->commands & MAIN) != 0 &&
            std::string(helpOf(*row, command.command)) == helpOf(*row, MAIN)) {
            // Both conditions count: MAIN takes the option, and its help reads the same for this
            // command. Under stages --format meets both and is only named; under opengl it has
            // wording of its own and is listed with it.
            shared += (shared.empty() ? "" : ", ") + std::string(row->option);
        } else if (help || e.first != "-h,--help") {
            // \"-h,--help\" has no row and ends up here; helpText passes false for the full help,
            // which would otherwise repeat it under each command.
            entries.push_back(e);
        }
    }
    std::string text = listed(entries, width);
    // A command may share no option with MAIN, and the sentence would then end in an empty list.
    if (!shared.empty()) {
        text += wrapped(formatText(_("The view's options, as view-steps --help tells them: %s."),
                                   shared.c_str()),
                        width, 0);
    }
    return text;
}

// The older spellings, each beside the command it is now.
std::string olderSpellings(size_t width)
{
    // Pairs each option with the first command that replaces it, either because the command takes
    // it as an argument or because both stand for the same mode. --exercise-set is an argument of
    // exercises and of handouts, and is shown beside exercises, whose row comes first.
    Entries entries;
    for (const OptionRow& row : OPTION_TABLE) {
        for (const CommandRow& command : COMMAND_TABLE) {
            const bool argument =
                std::any_of(command.arguments.begin(), command.arguments.end(),
                            [&](const char* a) { return row.option == std::string(a); });
            // This catches the flags without a value, --show, --explore and --opengl, which are no
            // command's argument. Requiring a single argument and no text field keeps out options
            // that carry a value, such as --format.
            const bool chooses = row.chooses != 0 && row.chooses == command.mode &&
                                 command.arguments.size() == 1 && row.text == nullptr;
            // MAIN is no replacement for an older spelling, and the view file is written the same
            // way in both, so neither makes an entry.
            if (command.command == MAIN || (!argument && !chooses) ||
                row.option == std::string(VIEW_FILE_OPTION)) {
                continue;
            }
            // The full form with its arguments is shown: --check becomes \"view-steps check
            // ANSWERS [VIEW_FILE]\".
            const std::string now =
                "view-steps " + std::string(command.name) + " " + argumentsOf(command);
            entries.emplace_back(optionWithValue(row), formatText(_("the same as %s"), now.c_str()));
            // One entry per option is enough; without the break --exercise-set would be listed
            // twice.
            break;
        }
    }
    return std::string(_("Older spellings, still read:")) + "\n" + listed(entries, width);
}

// The closing sections of the full help, each a text of its own, a blank line apart.
const char* const CLOSING_SECTIONS[] = {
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
    N_("  An answers file (check ANSWERS) gives steps as the reports print them: a step's\n"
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
       "  view-steps exercise 7 --kind 2 > ex7.view   an exercise; view-steps ex7.view: its key\n"
       "  view-steps check answers.txt ex7.view       a student's answers checked\n"
       "  view-steps house.view --format json         the steps for an autograder\n"
       "  view-steps stages steps.png                 the steps drawn, one row each\n"
       "  view-steps exercises roster.csv --out ex --course \"Graphics 2026\"\n"
       "                                              an exercise per student: ex/ID.view\n"
       "  view-steps grade ex --answers answers --roster roster.csv > grades.csv\n"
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
    N_("A class: exercises roster.csv --out ex writes ex/ID.view for each student; the seed\n"
       "is FNV-1a (32 bits) of the course text, a zero byte and the id, so the same roster\n"
       "and --course give the same files on every machine. grade ex --answers answers checks\n"
       "each answers/ID.txt against ex/ID.view and writes the grade sheet, CSV (RFC 4180,\n"
       "UTF-8): id, the roster's other columns, each step's verdict (correct, wrong, follows\n"
       "from your steps, not answered, unreadable), the steps asked, the steps right, every\n"
       "slip named and why a file could not be read; a field that starts with =, +, -, @, a\n"
       "tab or a carriage return is written with a leading ' so that no spreadsheet runs it.\n"
       "--keys KEYS writes each student's answer key as KEYS/ID.txt; --feedback DIR writes\n"
       "DIR/ID.txt for each student to hand back.\n"),
};

// The exit statuses, as exit_status.h numbers them.
std::string exitStatusText()
{
    // The numbers come from the constants, so the help follows them if they change. They fill the
    // three %d in order, and a translation has to keep that order.
    return formatText(_("Exit status: %d done, %d answers wrong or missing (check) or a "
                        "student's file unreadable (grade), %d bad input or usage."),
                      EXIT_DONE, EXIT_ANSWERS_WRONG, EXIT_BAD_INPUT);
}

}  // namespace

// Builds the help from the top down: what the command does, its usage, for MAIN the list of
// commands, then the options. With all set, the same text goes on with each command, the older
// spellings, the closing sections and the exit statuses, whichever command was asked for.
std::string helpText(Command command, int width, bool all)
{
    // The floor of 40 is applied while width is still signed, so 0 or a negative number becomes 40
    // instead of a huge size_t. It also keeps the half width that listed allows its column at 20
    // or more.
    const size_t w = static_cast<size_t>(std::max(width, 40));
    const CommandRow& row = commandRow(command);
    std::string text;
    if (command == MAIN) {
        text += wrapped(_("Prints the step matrices of the normalizing transformation for a "
                          "view, from a view file or the flags; with no file, house-viewer's "
                          "built-in view."),
                        w, 0);
    } else {
        text += wrapped(std::string("view-steps ") + row.name + ": " + _(row.summary), w, 0);
    }
    const std::string usage = std::string(_("Usage")) + ": ";
    // The label is written first and its width passed twice, as the indentation and as the columns
    // already used. \"Usage: \" takes 7, so a usage that wraps goes on at column 7, below
    // \"view-steps\"; a translated label moves it along.
    text += usage + wrapped(usageOf(row), w, columns(usage), columns(usage));
    if (command == MAIN) {
        // TRANSLATORS: after "view-steps COMMAND --help", beside the usage.
        text += std::string(columns(usage), ' ') +
                wrapped(std::string("view-steps ") + _("COMMAND") + " --help: " +
                            _("the command's own options"),
                        w, columns(usage), columns(usage));
        // MAIN is left out of the commands, since this is its own help and it has no name to type.
        Entries commands;
        for (const CommandRow& c : COMMAND_TABLE) {
            if (c.command == MAIN) continue;
            commands.emplace_back(std::string(c.name) + " " + argumentsOf(c), _(c.summary));
        }
        text += std::string("\n") + _("Commands") + ":\n" + listed(commands, w, LONGEST_COMMAND);
    }
    if (command == MAIN) {
        // --help-all and --version have no row in OPTION_TABLE, so they are added by hand;
        // bashCompletion names them by hand as well, and a new option of this sort needs both
        // places.
        Entries options = optionsOf(row);
        options.emplace_back("--help-all", _("every option, the files and the examples"));
        options.emplace_back("--version", _("Display program version information and exit"));
        text += std::string("\n") + _("Options") + ":\n" + listed(options, w);
    } else {
        // A command's help explains its own options and merely names those it shares with MAIN,
        // which keeps it short.
        text += std::string("\n") + _("Options") + ":\n" + ownOptions(row, w, true);
    }
    if (!all) {
        // MAIN's own list already holds --help-all, so this pointer is for the other commands.
        if (command != MAIN) {
            text += "\n" + wrapped(_("Checking answers, the files and the examples: "
                                     "view-steps --help-all."),
                                   w, 0);
        }
        return text;
    }
    // Each command once more, with its arguments and the options view-steps alone has not.
    for (const CommandRow& c : COMMAND_TABLE) {
        if (c.command == MAIN) continue;
        // The usage wraps with an indentation of 4, which sets its further lines off from the
        // summary that follows at column 0.
        text += "\n" + wrapped(usageOf(c) + ":", w, 4) + wrapped(_(c.summary), w, 0);
        text += ownOptions(c, w, false);
    }
    text += "\n" + olderSpellings(w);
    // Each section is translated as a whole and wrapped afterwards, so neither the source's line
    // lengths nor a translation's have to suit the terminal. The indentation and the \":\" at the
    // end of headings carry meaning and must survive translation.
    for (const char* section : CLOSING_SECTIONS) text += "\n" + wrappedParagraphs(_(section), w);
    text += "\n" + wrapped(exitStatusText(), w, 0);
    return text;
}

namespace {

// The words completion offers for a value of this kind; empty for none or for file names.
std::string valueWords(Completion completion)
{
    // Each word is added with a space before it, and substr(1) drops the first space. The name
    // tables must therefore not be empty: substr(1) of an empty string throws.
    std::string words;
    switch (completion) {
    case Completion::Kind:
        // All the numbers come before all the names, hence two loops over the same table.
        for (const KindName& k : KIND_NAMES) words += std::string(" ") + k.number;
        for (const KindName& k : KIND_NAMES) words += std::string(" ") + k.name;
        return words.substr(1);
    case Completion::Method:
        for (const char* name : METHOD_NAMES) words += std::string(" ") + name;
        return words.substr(1);
    case Completion::Format: return "text latex json";
    case Completion::Paper: return "a4 letter";
    case Completion::None:
    case Completion::File:
    // File and folder names are left to compgen, which bashCompletion chooses by the row's
    // completion when it gets no words from here.
    case Completion::Folder: break;
    }
    return "";
}

}  // namespace

// Collects three pieces in two walks over the tables and sets them into a fixed script: the
// command names, a case branch per option with a value, and a case branch per command with its
// options. The words end up inside single quotes in the script, so no name in the tables may
// contain a single quote.
std::string bashCompletion()
{
    std::string commands, values, perCommand;
    for (const CommandRow& c : COMMAND_TABLE) {
        std::string options;
        for (const OptionRow& row : OPTION_TABLE) {
            // view-steps alone also reads the older spelling's options of modes and arguments.
            const bool older = c.command == MAIN && row.commands == 0;
            if (row.option != std::string(VIEW_FILE_OPTION) && ((row.commands & c.command) != 0 || older)) {
                options += std::string(row.option) + " ";
            }
        }
        // These have no rows in the table. They also end the list, after the space that each
        // option before them leaves.
        options += c.command == MAIN ? "--help --help-all --version" : "--help";
        // MAIN's branch is the pattern '', because the script's command variable stays empty when
        // the first word is no command.
        perCommand += "    " + std::string(c.command == MAIN ? "''" : c.name) + ") options='" +
                      options + "' ;;\n";
        if (c.command != MAIN) commands += (commands.empty() ? "" : " ") + std::string(c.name);
    }
    for (const OptionRow& row : OPTION_TABLE) {
        // A flag takes no value, so the word after it is completed like any other; the view file
        // is a bare word and has no option to stand before it.
        if (row.option == std::string(VIEW_FILE_OPTION) || row.valueForm == nullptr) continue;
        const std::string words = valueWords(row.completion);
        // The words win over the kind of file. The last case gives an empty reply, so that after
        // an option with free text, such as --title, nothing misleading is offered.
        const std::string reply =
            !words.empty() ? "COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\"))"
            : row.completion == Completion::File   ? "COMPREPLY=($(compgen -f -- \"$cur\"))"
            : row.completion == Completion::Folder ? "COMPREPLY=($(compgen -d -- \"$cur\"))"
                                                   : "COMPREPLY=()";
        // The return matters: without it the script would run on to its end and replace this reply
        // with options or file names.
        values += "    " + std::string(row.option) + ") " + reply + "; return ;;\n";
    }
    // The script looks at the word before the cursor first, then offers options after a \"-\",
    // command names and files for the first word, folders for grade, whose argument is one, and
    // files for the rest. It sets command only when the cursor is past the first word, so a
    // command still being typed is completed as a name.
    return "# bash completion for view-steps, made from its option table (view-steps "
           "--bash-completion)\n"
           "_view_steps() {\n"
           "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "  local command='' options\n"
           "  case ${COMP_WORDS[1]} in\n"
           "    " + [&] {
               // A case pattern parts its alternatives with \"|\", compgen its words with spaces,
               // so the one list is copied and converted: \"check exercise\" becomes
               // \"check|exercise\". This holds as long as no command's name has a space in it.
               std::string alternatives = commands;
               std::replace(alternatives.begin(), alternatives.end(), ' ', '|');
               return alternatives;
           }() + ") [ \"$COMP_CWORD\" -gt 1 ] && command=${COMP_WORDS[1]} ;;\n"
           "  esac\n"
           "  case $prev in\n" + values +
           "  esac\n"
           "  case $command in\n" + perCommand +
           "  esac\n"
           "  if [[ $cur == -* ]]; then\n"
           "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "  elif [ -z \"$command\" ] && [ \"$COMP_CWORD\" -eq 1 ]; then\n"
           "    COMPREPLY=($(compgen -W '" + commands + "' -- \"$cur\") $(compgen -f -- \"$cur\"))\n"
           "  elif [ \"$command\" = grade ]; then\n"
           "    COMPREPLY=($(compgen -d -- \"$cur\"))\n"
           "  else\n"
           "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "  fi\n"
           "}\n"
           "complete -o filenames -F _view_steps view-steps\n";
}
