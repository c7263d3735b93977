// Runs a command as a user does from a shell, with given standard input, and keeps what it
// printed and how it ended.
#pragma once

#include <string>
#include <vector>

struct CommandResult {
    int exitStatus = -1;  // the exit status, or -1 if it did not exit normally in time
    std::string out;      // standard output
    std::string err;      // standard error
};

// Runs argv[0] (a path) with the arguments, input on standard input, DISPLAY unset and no
// language variable set (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), so that it speaks English
// whatever the machine's language; killed after 60 s. With fileSizeLimit >= 0 no file it
// writes may grow past that many bytes, as on a disk that fills up: writes beyond it fail
// with EFBIG.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input = "",
                         long fileSizeLimit = -1);
// The same, with the variables of environment ("LANGUAGE=es") set after the language
// variables are cleared.
CommandResult runCommandWith(const std::vector<std::string>& environment,
                             const std::vector<std::string>& argv, const std::string& input = "");

// The contents of a file, or an empty string if it cannot be read.
std::string fileText(const std::string& path);

// Writes text to a file of that name in GoogleTest's temporary folder; returns its path.
std::string writeTempFile(const std::string& name, const std::string& text);

#ifdef VIEW_STEPS_PATH
// view-steps, as built, with these arguments.
inline CommandResult viewSteps(std::vector<std::string> args, const std::string& input = "",
                               long fileSizeLimit = -1)
{
    args.insert(args.begin(), VIEW_STEPS_PATH);
    return runCommand(args, input, fileSizeLimit);
}

// view-steps, as built, with these variables set ("LANGUAGE=es") and these arguments.
inline CommandResult viewStepsWith(const std::vector<std::string>& environment,
                                   std::vector<std::string> args, const std::string& input = "")
{
    args.insert(args.begin(), VIEW_STEPS_PATH);
    return runCommandWith(environment, args, input);
}
#endif
