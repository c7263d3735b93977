// Whole-process time of view-steps printing the reports of a view file, against the floor
// of a small C program that writes the same bytes: each started, run to its end and
// reaped, alternating, many times; the medians and their ratio. Then the same reports with
// the sheet of stages drawn as PNG, against the reports alone.
//
//   process_time VIEW_FILE [RUNS]
#include "timed_run.h"

#include <cstdio>
#include <string>
#include <vector>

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
