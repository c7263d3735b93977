// Which options go together. view-steps does one thing per run, its mode, chosen by at
// most one mode option (none chooses the reports). Every other option has an effect in
// some modes only; given in any other mode it is a usage error, never silently dropped.
// The table itself is in main.cpp, one row per option; this is how it is applied.
#pragma once

#include <string>
#include <vector>

// The modes, one bit each, so that a row can name the set of modes it works in.
using ModeSet = unsigned;

// One row of the table.
struct OptionRule {
    const char* option;  // as the user writes it, "--stages"; VIEW_FILE_OPTION for the file
    ModeSet chooses;     // the mode this option chooses, or 0 for an option that chooses none
    ModeSet modes;       // the modes in which it has an effect (a mode option: its own)
    const char* needs;   // another option it works only beside, or nullptr
};

// The name the table gives the positional view file.
constexpr const char VIEW_FILE_OPTION[] = "VIEW_FILE";

// An option as given on the command line: its table name and its value (empty for a
// flag, which takes none).
struct GivenOption {
    std::string option;
    std::string value;
    bool takesValue;
};

// What the table makes of the given options: the chosen mode (defaultMode when no mode
// option is given) and one message per misfit, e.g. "--explain: not with --check",
// "--size: only with --stages", "--stages: the value is empty". Options missing from the
// table are not judged.
struct OptionVerdict {
    ModeSet mode;
    std::vector<std::string> errors;
};
OptionVerdict judgeOptions(const std::vector<OptionRule>& table, ModeSet defaultMode,
                           const std::vector<GivenOption>& given);
