// Per-redraw CPU of house-viewer against constant-house, which draws the same picture
// through a fixed matrix and prints nothing but a one-byte marker per redraw. Each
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

// CPU seconds of one run of the program with the given number of forced redraws.
double cpuSeconds(const std::string& program, size_t bytesPerRedraw, int redraws)
{
    ViewerSession session;
    std::string error = session.start({program});
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    auto redrawsOut = [&] { return session.viewer->stdoutSize() / bytesPerRedraw; };
    waitUntil([&] { return redrawsOut() >= 1; }, 10s);
    session.waitForQuiet();
    for (int i = 0; i < redraws; ++i) {
        size_t before = redrawsOut();
        session.client.expose(session.window);
        if (!waitUntil([&] { return redrawsOut() > before; }, 10s)) {
            std::fprintf(stderr, "%s: no redraw\n", program.c_str());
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

double perRedraw(const std::string& program, size_t bytesPerRedraw, int few, int many)
{
    double a = cpuSeconds(program, bytesPerRedraw, few);
    double b = cpuSeconds(program, bytesPerRedraw, many);
    return (b - a) / (many - few);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

// Usage: redraw_cpu [redraws [rounds]]. The two programs take turns, round after round,
// so that a change in the machine's load falls on both; the medians are compared.
int main(int argc, char** argv)
{
    const int few = 200;
    const int many = argc > 1 ? std::atoi(argv[1]) : 2200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<double> viewer, constant;
    for (int round = 0; round < rounds; ++round) {
        viewer.push_back(perRedraw(HOUSE_VIEWER_PATH, reportSetText().size(), few, many));
        constant.push_back(perRedraw(CONSTANT_HOUSE_PATH, 1, few, many));
    }
    const double v = median(viewer), c = median(constant);
    std::printf("house-viewer:   %.1f us CPU per redraw (median of %d)\n", v * 1e6, rounds);
    std::printf("constant-house: %.1f us CPU per redraw (median of %d)\n", c * 1e6, rounds);
    std::printf("ratio:          %.3f\n", v / c);
    return 0;
}
