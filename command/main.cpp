// view-steps: the normalizing transformation of the user's own view, step by step.
// Reads a view file or the flags, prints the step reports, and on request explains them,
// draws them or opens the window. Here: the parse of the command line, its options set up
// from option_table.cpp's tables, and the dispatch to each mode's run (modes.h, a file per
// mode).
#include "build_commit.h"
#include "command_line_errors.h"
#include "i18n.h"
#include "mode_support.h"
#include "modes.h"
#include "option_table.h"
#include "quiz_run.h"
#include "quote.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The modes beside which the sheet of stages may be drawn.
constexpr ModeSet SHEET_MODES = REPORTS | EXPORT | SHOW;

// A parsed option of the table: its row and CLI11's option.
struct Parsed {
    const OptionRow* row;
    const CLI::Option* option;
};

// The options given, as the table names them, each with its value.
std::vector<GivenOption> givenOptions(const std::vector<Parsed>& parsed, const Options& o)
{
    std::vector<GivenOption> given;
    for (const OptionRow& row : OPTION_TABLE) {
        for (const Parsed& p : parsed) {
            if (p.row != &row || p.option->count() == 0) continue;
            // --format text is the default reports, not the export mode; beside --opengl,
            // --format chooses that mode's form.
            if (row.text == &Options::format && p.option->results().back() == "text") continue;
            if (row.text == &Options::format && p.option->count() > 0 && o.opengl) continue;
            const bool takesValue = p.option->get_items_expected_max() > 0;
            const std::vector<std::string>& results = p.option->results();
            given.push_back({row.option, takesValue && !results.empty() ? results.back() : "",
                             takesValue});
        }
    }
    return given;
}

bool isGiven(const std::vector<GivenOption>& given, const char* option)
{
    for (const GivenOption& g : given) {
        if (g.option == option) return true;
    }
    return false;
}

// --paper, --decimals and --steps, shared by several modes, need what uses them there:
// beside the exercise set the handouts, in a sheet's modes --paper a sheet.
void sharedOptionNeeds(ModeSet mode, const std::vector<GivenOption>& given,
                       std::vector<std::string>& errors)
{
    for (const char* option : {"--paper", "--decimals", "--steps"}) {
        const bool paper = std::string(option) == "--paper";
        const char* needs = mode == EXERCISE_SET             ? "--handouts"
                            : paper && (mode & SHEET_MODES) ? "--stages"
                                                            : nullptr;
        if (needs != nullptr && isGiven(given, option) && !isGiven(given, needs)) {
            errors.push_back(formatText(_("%s: only with %s"), option, needs));
        }
    }
}

// The mode the options choose, with every misfit said; EXIT_DONE when they go together.
// command is the command given, nullptr in the spelling without commands.
int judgeCommandLine(const CommandRow* command, const std::vector<Parsed>& parsed, Options& o)
{
    if (o.format != "text" && o.format != "latex" && o.format != "json") {
        std::fprintf(stderr, _("--format: unknown format %s, use text, latex or json\n"),
                     quotedText(o.format).c_str());
        return EXIT_BAD_INPUT;
    }
    const std::vector<GivenOption> given = givenOptions(parsed, o);
    const OptionVerdict verdict = command != nullptr
                                      ? judgeCommandOptions(OPTION_TABLE, *command, given)
                                      : judgeOptions(OPTION_TABLE, REPORTS, given);
    std::vector<std::string> errors = verdict.errors;
    sharedOptionNeeds(verdict.mode, given, errors);
    if (!errors.empty()) {
        printErrors(errors);
        return EXIT_BAD_INPUT;
    }
    o.mode = static_cast<Mode>(verdict.mode);
    if (command != nullptr) o.command = command->name;
    return EXIT_DONE;
}

// A parse error from CLI11 with the user's text made printable and short.
std::string parseErrorText(const std::string& what)
{
    // The limit counts bytes after printableText has run, so whatever it puts in for unprintable
    // ones counts too. A text of 200 bytes is shown whole; one of 201 becomes its first 200 and
    // three dots.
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
    std::vector<std::string> commands;
    for (const CommandRow& row : COMMAND_TABLE) {
        if (row.command != MAIN) commands.push_back(row.name);
    }
    // The class, not get_name(): an ExtrasError carries the application's name there.
    const CommandLineError::Kind kind =
        dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr        ? CommandLineError::Extras
        : dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr ? CommandLineError::ArgumentMismatch
        : dynamic_cast<const CLI::ConversionError*>(&e) != nullptr  ? CommandLineError::Conversion
                                                                    : CommandLineError::Other;
    const CommandLineError error{kind, e.what(), app.remaining(false)};
    std::string text;
    for (const std::string& line : commandLineErrorLines(error, options, commands)) {
        text += (text.empty() ? "" : "\nview-steps: ") + parseErrorText(line);
    }
    std::fprintf(stderr, _("view-steps: %s\nRun view-steps --help for the options.\n"),
                 text.c_str());
}

// A standard stream closed by the shell (>&-) is held by /dev/null opened for reading, so
// that no file the run opens takes its number, and a write to it fails as it should.
void holdClosedStandardStreams()
{
    // The order from 0 up matters: open returns the lowest free number, so with the lower streams
    // already filled it lands on fd itself.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Opened for reading, number 0 gives end of file at once, while a write to 1 or 2 is
        // refused instead of vanishing into the null device.
        const int held = open("/dev/null", O_RDONLY);
        // When held is already fd it has to stay open, for closing it would undo the work.
        // Otherwise it is copied onto fd and the spare is closed. If open failed, the stream stays
        // closed and the run goes on.
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

// The columns the help is wrapped to: COLUMNS when set, else the terminal's width, else 80.
int helpWidth()
{
    if (const char* set = std::getenv("COLUMNS"); set != nullptr && std::atoi(set) > 0) {
        return std::atoi(set);
    }
    winsize size{};
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// The help as the table writes it, for view-steps alone and for each command.
class TableHelp : public CLI::FormatterBase {
public:
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode mode) const override
    {
        const CommandRow* command = commandNamed(app->get_name());
        return helpText(command != nullptr ? command->command : MAIN, helpWidth(),
                        mode == CLI::AppFormatMode::All);
    }
};

// Every option of the table on app, with its value's form and help, also those that command
// does not take, so that given they are named as misfits; command's arguments as its
// positionals. Gives each option with its row. (The help is the table's, helpText.)
std::vector<Parsed> addOptions(CLI::App& app, const CommandRow& command, Options& o)
{
    std::vector<Parsed> parsed;
    for (const char* argument : command.arguments) {
        for (const OptionRow& row : OPTION_TABLE) {
            if (row.option != std::string(argument)) continue;
            CLI::Option* option = app.add_option(row.valueForm != nullptr ? row.valueForm
                                                                         : row.option,
                                                 o.*row.text, _(row.help));
            if (argument != std::string(VIEW_FILE_OPTION)) option->required();
            parsed.push_back({&row, option});
        }
    }
    for (const OptionRow& row : OPTION_TABLE) {
        const bool argument = std::find_if(command.arguments.begin(), command.arguments.end(),
                                           [&](const char* a) { return row.option == std::string(a); }) !=
                              command.arguments.end();
        const bool positional = row.option == std::string(VIEW_FILE_OPTION);
        if (argument || (positional && command.command != MAIN)) continue;
        // A flag that only chooses a mode keeps nothing: whether it was given is its count.
        static bool modeFlag = false;
        CLI::Option* option =
            row.text != nullptr ? app.add_option(row.option, o.*row.text, _(row.help))
                                : app.add_flag(row.option, row.flag != nullptr ? o.*row.flag : modeFlag,
                                               _(row.help));
        if (row.valueForm != nullptr) option->type_name(_(row.valueForm));
        if (row.valueForm != nullptr) option->allow_extra_args(false);
        parsed.push_back({&row, option});
    }
    return parsed;
}

// The words CLI11 writes around the options, in the chosen language; the help flag is
// made again so that its text and its group follow.
void helpInChosenLanguage(CLI::App& app)
{
    app.formatter(std::make_shared<TableHelp>());
    app.option_defaults()->group(_("Options"));
    app.set_help_flag("-h,--help", _("Print this help message and exit"));
    app.set_help_all_flag("--help-all", _("every option, the files and the examples"));
}

// "view-steps 1.4.0", and on a line of its own the commit it was built from, when known.
std::string versionText()
{
    const std::string commit = BUILD_COMMIT;
    return "view-steps " VIEW_STEPS_VERSION + (commit.empty() ? "" : "\n" + formatText(_("built from commit %s"), commit.c_str()));
}

// A word that names no file and is a near miss of a command ("chek"): the command meant;
// empty otherwise.
std::string meantCommand(const char* word)
{
    if (word[0] == '-' || access(word, F_OK) == 0) return "";
    std::vector<std::string> commands;
    for (const CommandRow& row : COMMAND_TABLE) {
        if (row.command != MAIN) commands.push_back(row.name);
    }
    return nearestName(word, commands);
}

// "chek: no such file; did you mean view-steps check?"; false when word is no such slip.
bool refusedAsCommandSlip(const char* word)
{
    const std::string meant = meantCommand(word);
    if (meant.empty()) return false;
    std::fprintf(stderr, _("view-steps: %s: no such view file; did you mean view-steps %s?\n"),
                 printableText(word).c_str(), meant.c_str());
    return true;
}

int dispatch(const Options& o)
{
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
    case QUIZ:
        return runQuiz({o.quiz, o.out, o.course, o.kind, o.method, o.decimals, o.steps, o.pageUrl,
                        o.exam, o.weights});
    case OPENGL:
        return runOpenGl(o);
    }
    return runReports(o);
}

}  // namespace

int main(int argc, char** argv)
{
    holdClosedStandardStreams();
    chooseLanguageFromEnvironment();
    const CommandRow* command = argc > 1 ? commandNamed(argv[1]) : nullptr;
    // The commonest run, view-steps FILE, the reports of one view file: what the full parse
    // gives for a lone argument that is no option, without setting up the option table,
    // which is most of a short run's time.
    if (argc == 2 && argv[1][0] != '-' && argv[1][0] != '\0' && command == nullptr) {
        if (refusedAsCommandSlip(argv[1])) return EXIT_BAD_INPUT;
        Options o;
        o.file = argv[1];
        return runReports(o);
    }
    {
        std::vector<std::string> listOptions;
        for (const OptionRow& row : OPTION_TABLE) {
            if (row.valueForm != nullptr && std::strchr(row.valueForm, ',') != nullptr) {
                listOptions.push_back(row.option);
            }
        }
        const std::string spaced = spacedListLine({argv + 1, argv + argc}, listOptions);
        if (!spaced.empty()) {
            std::fprintf(stderr, _("view-steps: %s\nRun view-steps --help for the options.\n"),
                         spaced.c_str());
            return EXIT_BAD_INPUT;
        }
    }
    CLI::App app{"", "view-steps"};
    helpInChosenLanguage(app);
    app.set_version_flag("--version", versionText(), _("Display program version information and exit"));
    bool completion = false;
    app.add_flag("--bash-completion", completion);
    Options o;
    // The command, when the first argument names one; else every option on view-steps
    // itself, as the spelling without commands has them.
    CLI::App* sub = command != nullptr ? app.add_subcommand(command->name, _(command->summary))
                                       : nullptr;
    const std::vector<Parsed> parsed =
        addOptions(sub != nullptr ? *sub : app, sub != nullptr ? *command : COMMAND_TABLE.front(), o);
    try {
        app.parse(argc, argv);
    } catch (const CLI::RequiredError& e) {
        for (const Parsed& p : parsed) {
            if (!p.option->get_required() || p.option->count() > 0) continue;
            std::fprintf(stderr, _("view-steps: %s: needs %s\nRun view-steps %s --help for its options.\n"),
                         command->name, p.option->get_name().c_str(), command->name);
            break;
        }
        return EXIT_BAD_INPUT;
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            return app.exit(e);  // --help or --version
        }
        printCommandLineError(sub != nullptr ? *sub : app, e);
        return EXIT_BAD_INPUT;
    }
    if (completion) {
        std::fputs(bashCompletion().c_str(), stdout);
        return finishOutput(EXIT_DONE);
    }
    if (const int status = judgeCommandLine(command, parsed, o); status != EXIT_DONE) {
        return status;
    }
    if (command == nullptr && o.mode == REPORTS && !o.file.empty() && refusedAsCommandSlip(o.file.c_str())) {
        return EXIT_BAD_INPUT;
    }
    return dispatch(o);
}
