// view-steps' command line as its option parser refuses it, said in the chosen language and
// naming the option or argument at fault, never in the parser's own English words.
#pragma once

#include <string>
#include <vector>

// What CLI11 tells of a refused command line: the error's class, its English message
// (what()), and the arguments it could not place (App::remaining(), for an ExtrasError).
struct CommandLineError {
    enum Kind {
        Extras,            // CLI::ExtrasError: unknown options, a second view file
        ArgumentMismatch,  // CLI::ArgumentMismatch: a value missing, an option given twice
        Conversion,        // CLI::ConversionError: a flag given a value it cannot take
        Other,
    };
    Kind kind = Other;
    std::string message;
    std::vector<std::string> unplaced;
};

// One line per fault, in the chosen language, the user's text made printable: an unknown
// option ("--Kind: unknown option, did you mean --kind?", options being the command's own
// names, "--kind"), an argument beyond the one view file, an option given more than once, a
// missing value, a value given to a flag; any other refusal named by its option when the
// message names one of options.
std::vector<std::string> commandLineErrorLines(const CommandLineError& error,
                                               const std::vector<std::string>& options);
