// view-steps' command line, said once: every command (view-steps alone, check, grade ...)
// and every option, with its name, its value's form, its help, the commands that take it,
// and where it goes in Options. The parser, the check of which options go together, the
// help, the man pages (made from --help-all) and the bash completion are all made from
// OPTION_TABLE and COMMAND_TABLE (option_table.cpp).
//
// Two spellings are read: the commands (view-steps check ANSWERS [VIEW_FILE]) and the one
// from before them, a mode chosen by one option (view-steps --check ANSWERS); a row's
// chooses, modes and needs say how the older spelling takes it.
//
// A new option: one row in OPTION_TABLE (name; value's form, nullptr for a flag; help
// through N_(); the commands that take it; what completion offers; its field in Options;
// chooses 0, unless it picks a mode in the older spelling; the modes it has an effect in
// there; an option it needs; its own help for the commands it does something else for),
// its field in Options (modes.h), and its use in its mode's
// file. Its place among the rows is the order of the older spelling's messages. A new
// command: a bit in Command, a row in COMMAND_TABLE (its name, its one-line summary, its
// mode, the rows it takes as arguments), a row for its older option if any, its mode in
// modes.h and a case in main's dispatch.
#pragma once

#include "modes.h"

#include <string>
#include <vector>

// The commands, one bit each, so that a row can name the set of commands that take it.
using CommandSet = unsigned;
enum Command : CommandSet {
    MAIN = 1u << 0,              // view-steps [VIEW_FILE]: the reports
    CHECK_COMMAND = 1u << 1,     // check ANSWERS [VIEW_FILE]
    EXERCISE_COMMAND = 1u << 2,  // exercise SEED
    EXERCISES_COMMAND = 1u << 3, // exercises ROSTER
    HANDOUTS_COMMAND = 1u << 4,  // handouts ROSTER HANDOUTS.pdf
    GRADE_COMMAND = 1u << 5,     // grade DIR
    QUIZ_COMMAND = 1u << 6,      // quiz N
    STAGES_COMMAND = 1u << 7,    // stages FILE [VIEW_FILE]
    SHOW_COMMAND = 1u << 8,      // show [VIEW_FILE]
    EXPLORE_COMMAND = 1u << 9,   // explore [VIEW_FILE]
    OPENGL_COMMAND = 1u << 10,   // opengl [VIEW_FILE]
};

// The commands that work on the user's view: the file and the fields.
constexpr CommandSet VIEW_COMMANDS =
    MAIN | CHECK_COMMAND | STAGES_COMMAND | SHOW_COMMAND | EXPLORE_COMMAND | OPENGL_COMMAND;

// One command: its name, what it does in a line of the help, the mode it runs.
struct CommandRow {
    Command command;
    const char* name;     // "check"; "" for view-steps alone
    const char* summary;  // N_(), one line
    Mode mode;            // REPORTS turns EXPORT with --format latex or json
    std::vector<const char*> arguments;  // the rows it takes as its arguments, in order
};
extern const std::vector<CommandRow> COMMAND_TABLE;

// What the completion offers for an option's value.
enum class Completion { None, File, Folder, Kind, Method, Format, Paper };

// What an option does for some commands, where it does something else for them than its
// row's help says: --out is the exercises' folder, quiz's bank, grade's filled worksheet.
struct CommandHelp {
    CommandSet commands;
    const char* help;  // N_()
};

// One option, or one argument of a command (CommandRow::arguments).
struct OptionRow {
    const char* option;       // as the user writes it, "--stages"; VIEW_FILE_OPTION for the file
    const char* valueForm;    // "X,Y,Z", N_("FILE"); nullptr for a flag, which takes none
    const char* help;         // N_()
    CommandSet commands;      // the commands that take it as an option
    Completion completion;
    // Where its value goes: text for an option with a value, flag for a flag (either may
    // be nullptr for an option that only chooses a mode).
    std::string Options::*text;
    bool Options::*flag;
    // The spelling without commands: the mode this option chooses (0: none), the modes in
    // which it has an effect (a mode option: its own), another option it needs there.
    ModeSet chooses;
    ModeSet modes;
    const char* needs;
    // Its help for the commands it says otherwise for, the first that names a command.
    std::vector<CommandHelp> helpFor = {};
};
extern const std::vector<OptionRow> OPTION_TABLE;

// The name the table gives the positional view file.
constexpr const char VIEW_FILE_OPTION[] = "VIEW_FILE";

// The help of row for command (an option it takes or an argument): the first of row.helpFor
// that names command, else row.help; untranslated.
const char* helpOf(const OptionRow& row, Command command);

// The row of the command named name ("check"); nullptr when none is.
const CommandRow* commandNamed(const std::string& name);
// The row of command.
const CommandRow& commandRow(Command command);

// An option as given on the command line: its table name and its value (empty for a
// flag, which takes none).
struct GivenOption {
    std::string option;
    std::string value;
    bool takesValue;
};

// What the table makes of the given options, in the spelling without commands: the chosen
// mode (defaultMode when no mode option is given) and one message per misfit, e.g.
// "--explain: not with --check", "--size: only with --stages", "--stages: the value is
// empty". Options missing from the table are not judged.
struct OptionVerdict {
    ModeSet mode;
    std::vector<std::string> errors;
};
OptionVerdict judgeOptions(const std::vector<OptionRow>& table, ModeSet defaultMode,
                           const std::vector<GivenOption>& given);

// The same for a command: an option it does not take is "--explain: not with check", an
// empty value and an option needed beside another as above; the mode is the command's.
OptionVerdict judgeCommandOptions(const std::vector<OptionRow>& table, const CommandRow& command,
                                  const std::vector<GivenOption>& given);

// The help of command (MAIN: view-steps --help) wrapped to width columns, in the chosen
// language; all adds every command's options and the closing sections (--help-all, the
// man page).
std::string helpText(Command command, int width, bool all);

// A bash completion script for view-steps: commands, options, kinds, methods, formats,
// papers and file names, as the table gives them.
std::string bashCompletion();
