// Per-redraw CPU of house-viewer against constant-house, which draws the same picture
// through a fixed matrix and prints nothing but a one-byte marker per redraw; or, with
// "explorer", of view-steps --explore against house-viewer, both 1200 x 800. Each
// program runs on a private Xvfb server through two numbers of forced redraws; the
// difference of their CPU times (user + system, all threads, from wait4) over the
// difference of the counts is the cost of one redraw, free of start-up and exit.
#include "window_harness.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A program measured: how to start it, its window's title, and how its redraws are
// counted: by the bytes each adds to stdout, or to stderr.
struct Program {
    std::vector<std::string> command;
    std::vector<std::string> environment;
    std::string title;
    size_t bytesPerRedraw;
    bool countsStderr;
};

// CPU seconds of one run of the program with the given number of forced redraws.
double cpuSeconds(const Program& program, int redraws)
{
    ViewerSession session;
    std::string error = session.start(program.command, program.environment, 10s, program.title);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    auto redrawsOut = [&] {
        const size_t bytes = program.countsStderr ? session.viewer->stderrText().size()
                                                  : session.viewer->stdoutSize();
        return bytes / program.bytesPerRedraw;
    };
    waitUntil([&] { return redrawsOut() >= 1; }, 10s);
    session.waitForQuiet();
    for (int i = 0; i < redraws; ++i) {
        size_t before = redrawsOut();
        session.client.expose(session.window);
        if (!waitUntil([&] { return redrawsOut() > before; }, 10s)) {
            std::fprintf(stderr, "%s: no redraw\n", program.title.c_str());
            std::exit(1);
        }
    }
    session.client.requestClose(session.window);
    rusage usage{};
    int status = 0;
    if (wait4(session.viewer->pid(), &status, 0, &usage) != session.viewer->pid()) {
        std::exit(1);
    }
    session.viewer->markReaped(status);
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double perRedraw(const Program& program, int few, int many)
{
    double a = cpuSeconds(program, few);
    double b = cpuSeconds(program, many);
    return (b - a) / (many - few);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

// Usage: redraw_cpu [redraws [rounds [explorer]]]. The two programs take turns, round after
// round, so that a change in the machine's load falls on both; the medians are compared.
int main(int argc, char** argv)
{
    const int few = 200;
    const int many = argc > 1 ? std::atoi(argv[1]) : 2200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const bool explorer = argc > 3 && std::string(argv[3]) == "explorer";
    std::vector<std::string> viewerCommand = {HOUSE_VIEWER_PATH};
    if (explorer) viewerCommand.insert(viewerCommand.end(), {"-geometry", "1200x800"});
    const Program viewer{viewerCommand,
                         {},
                         "Vistas de la CASA",
                         reportSetText().size(),
                         false};
    // The explorer marks each frame on stderr: "frame\n", six bytes.
    const Program measured = explorer
        ? Program{{VIEW_STEPS_PATH, "--explore"}, {"VIEW_STEPS_FRAME_MARKS=1"},
                  "view-steps explorer: built-in", 6, true}
        : Program{{CONSTANT_HOUSE_PATH}, {}, "Vistas de la CASA", 1, false};
    std::vector<double> first, second;
    for (int round = 0; round < rounds; ++round) {
        first.push_back(perRedraw(explorer ? measured : viewer, few, many));
        second.push_back(perRedraw(explorer ? viewer : measured, few, many));
    }
    const double a = median(first), b = median(second);
    const char* firstName = explorer ? "explorer:      " : "house-viewer:  ";
    const char* secondName = explorer ? "house-viewer:  " : "constant-house:";
    std::printf("%s %.1f us CPU per redraw (median of %d)\n", firstName, a * 1e6, rounds);
    std::printf("%s %.1f us CPU per redraw (median of %d)\n", secondName, b * 1e6, rounds);
    std::printf("ratio:          %.3f\n", a / b);
    return 0;
}
