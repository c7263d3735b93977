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
// option ("--chek: unknown option, did you mean --check?", options being the command's own
// names, "--check"), an argument beyond the one view file, an option given more than once, a
// missing value, a value given to a flag; any other refusal named by its option when the
// message names one of options.
// commands are the command names, for a word that is a slip of one ("chek").
std::vector<std::string> commandLineErrorLines(const CommandLineError& error,
                                               const std::vector<std::string>& options,
                                               const std::vector<std::string>& commands);

// Of names, the one word is nearest to by slipCost, in any letter case: at most two slips
// and fewer than the name's letters; empty when none is that near ("chek": "check").
std::string nearestName(const std::string& word, const std::vector<std::string>& names);

// "--vrp: a list is written without spaces, as --vrp 1,2,3" for the arguments (argv after
// the program's name) "--vrp 1, 2, 3", when an option of listOptions is given a value that
// ends in a comma and more words follow; empty otherwise.
std::string spacedListLine(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& listOptions);
