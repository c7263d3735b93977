// Whole-process time of view-steps printing the reports of a view file, against the floor
// of a small C program that writes the same bytes: each started, run to its end and
// reaped, alternating, many times; the medians and their ratio. Then the same reports with
// the sheet of stages drawn as PNG, against the reports alone.
//
//   process_time VIEW_FILE [RUNS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs argv with stdout to the file descriptor out; the wall time in microseconds.
double timedRun(const std::vector<std::string>& argv, int out)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::perror(args[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0]);
        std::exit(1);
    }
    return std::chrono::duration<double, std::micro>(end - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: process_time VIEW_FILE [RUNS]\n");
        return 2;
    }
    const std::string view = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 500;
    // The reports, once, for the floor to write.
    char reports[] = "/tmp/view-steps-reports-XXXXXX";
    const int reportsFd = mkstemp(reports);
    timedRun({VIEW_STEPS_PATH, view}, reportsFd);
    close(reportsFd);
    const int null = open("/dev/null", O_WRONLY);
    std::vector<double> viewSteps, floor;
    for (int i = 0; i < runs; ++i) {
        viewSteps.push_back(timedRun({VIEW_STEPS_PATH, view}, null));
        floor.push_back(timedRun({REPORT_FLOOR_PATH, reports}, null));
    }
    unlink(reports);
    const double a = median(viewSteps), b = median(floor);
    std::printf("view-steps %s: %.0f us per run (median of %d)\n", view.c_str(), a, runs);
    std::printf("floor, a C program writing the same bytes: %.0f us\n", b);
    std::printf("ratio: %.2f\n", a / b);

    const std::string sheet = std::string(reports) + ".png";
    const int sheetRuns = std::max(5, runs / 20);
    std::vector<double> withSheet, alone;
    for (int i = 0; i < sheetRuns; ++i) {
        withSheet.push_back(timedRun({VIEW_STEPS_PATH, view, "--stages", sheet}, null));
        alone.push_back(timedRun({VIEW_STEPS_PATH, view}, null));
    }
    unlink(sheet.c_str());
    const double c = median(withSheet), d = median(alone);
    std::printf("with --stages sheet.png (1500 px): %.0f us per run (median of %d)\n", c, sheetRuns);
    std::printf("reports alone: %.0f us; ratio %.1f\n", d, c / d);
    return 0;
}
