/*
 * Runs a command in a forked child whose standard streams are temporary files, then returns their
 * contents and the exit status. runCommand and runCommandWith both go through runCommandIn, which
 * prepares environment and limits in the child only, so the test process keeps its own. With files
 * instead of pipes, the parent need not feed or drain the command while it polls for its end.
 */
#include "run_command.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// mkstemp replaces the XXXXXX in name itself, so the returned path is the unique one; it is empty
// if no file could be made.
std::string makeTemp(const std::string& contents)
{
    std::string name = testing::TempDir() + "input-XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) return "";
    size_t written = 0;
    // write may take fewer bytes than asked, so each pass goes on from what is already written.
    while (written < contents.size()) {
        ssize_t n = write(fd, contents.data() + written, contents.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    close(fd);
    return name;
}

}  // namespace

// runCommand and runCommandWith: environment set in the child, then argv run.
CommandResult runCommandIn(const std::vector<std::string>& environment,
                           const std::vector<std::string>& argv, const std::string& input,
                           long fileSizeLimit);

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string writeTempFile(const std::string& name, const std::string& text)
{
    const std::string path = testing::TempDir() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input,
                         long fileSizeLimit)
{
    return runCommandIn({}, argv, input, fileSizeLimit);
}

CommandResult runCommandWith(const std::vector<std::string>& environment,
                             const std::vector<std::string>& argv, const std::string& input)
{
    // -1 sets no limit; 0 would be a real one, under which no file can grow at all.
    return runCommandIn(environment, argv, input, -1);
}

CommandResult runCommandIn(const std::vector<std::string>& environment,
                           const std::vector<std::string>& argv, const std::string& input,
                           long fileSizeLimit)
{
    const std::string in = makeTemp(input), out = makeTemp(""), err = makeTemp("");
    CommandResult result;
    const pid_t pid = fork();
    if (pid == 0) {
        int inFd = open(in.c_str(), O_RDONLY);
        int outFd = open(out.c_str(), O_WRONLY | O_TRUNC);
        int errFd = open(err.c_str(), O_WRONLY | O_TRUNC);
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        unsetenv("DISPLAY");
        for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            unsetenv(variable);
        }
        // Must follow the clearing above, or a LANGUAGE=es given here would be lost.
        for (const std::string& setting : environment) {
            putenv(const_cast<char*>(setting.c_str()));  // the child's own copy of the list
        }
        if (fileSizeLimit >= 0) {
            // Without the signal a write past the limit fails with EFBIG instead of killing.
            signal(SIGXFSZ, SIG_IGN);
            // The limit and the ignored signal both outlast execv. They cover the redirected
            // output too: with 100, byte 101 of standard output fails.
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A command killed here, or ended by a signal, keeps exitStatus at -1; the blocking waitpid
    // reaps the killed one.
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    }
    // Read after the wait, so output printed before a timeout is still returned.
    result.out = fileText(out);
    result.err = fileText(err);
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
}
