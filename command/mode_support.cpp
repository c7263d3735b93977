#include "mode_support.h"

#include "i18n.h"
#include "modes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string standardInputName()
{
    // TRANSLATORS: the name of standard input (the file "-") at the head of a message,
    // "stdin: missing vpn"; say it in words.
    return _("stdin");
}

void printErrors(const std::vector<std::string>& errors)
{
    for (const std::string& e : errors) {
        std::fprintf(stderr, "%s\n", e.c_str());
    }
}

namespace {

// Standard output as a whole: whether every write to it has gone through.
bool outputFailed = false;
// The first failure's errno; later failures leave it alone, since they may only be consequences.
int outputErrno = 0;

}  // namespace

void writeOut(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && !outputFailed) {
        outputFailed = true;
        outputErrno = errno;
    }
}

bool announceOut(const std::string& text)
{
    writeOut(text);
    if (std::fflush(stdout) != 0 && !outputFailed) {
        outputFailed = true;
        outputErrno = errno;
    }
    // ferror also catches writes that bypassed writeOut, such as a direct printf.
    return !outputFailed && !std::ferror(stdout);
}

int finishOutput(int status)
{
    // Buffered text may meet a full disk only at this flush, after every fwrite has succeeded.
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
