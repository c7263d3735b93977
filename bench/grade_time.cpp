// Grading a class as a whole process: view-steps --grade over 1,000 generated students
// against the floor of a small C program that reads the same files and does nothing else,
// and against checking the same students with 1,000 view-steps --check processes.
//
//   grade_time [STUDENTS] [RUNS] [keep]
//
// With "keep", the 1,000 --check processes are not run and the class's folder stays, its
// path printed, for a profiler to grade it again. GRADE_TIME_BEFORE=PATH times another
// view-steps (an earlier build) on the same class, its runs alternating with the others'.
// The students get their exercises from --exercise-set; their answers are their own keys,
// a quarter of them right, the others each with one slip (R transposed, T1's translation
// reversed, or one element of the total off), so that grading also looks for the slips.
#include "timed_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A student's answer key as --exercise-set --keys writes it (the reports view-steps prints
// for the exercise): six matrices of sixteen values, in order.
std::vector<std::vector<double>> keyOf(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::vector<double>> matrices;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '*' || line[0] == 'P' || line[0] == 'T') continue;
        if (matrices.empty() || matrices.back().size() == 16) matrices.emplace_back();
        std::istringstream values(line);
        for (double v; values >> v;) matrices.back().push_back(v);
    }
    return matrices;
}

std::string written(const char* title, const std::vector<double>& m)
{
    std::string t = std::string(title) + "\n";
    char value[64];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(value, sizeof value, "%.6f%s", m[i], i % 4 == 3 ? "\n" : " ");
        t += value;
    }
    return t;
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

int main(int argc, char** argv)
{
    const int students = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    const bool keep = argc > 3 && std::string(argv[3]) == "keep";
    char base[] = "/tmp/view-steps-grade-XXXXXX";
    if (mkdtemp(base) == nullptr) return 1;
    const std::string dir = base, exercises = dir + "/ex", answers = dir + "/answers";
    std::string roster = "id,name\n";
    char id[32];
    for (int i = 0; i < students; ++i) {
        std::snprintf(id, sizeof id, "s%04d", i);
        roster += std::string(id) + ",Student " + std::to_string(i) + "\n";
    }
    writeFile(dir + "/roster.csv", roster);
    const int null = open("/dev/null", O_WRONLY);
    const std::string keys = dir + "/keys";
    timedRun({VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out", exercises, "--keys", keys}, null);
    mkdir(answers.c_str(), 0777);
    const char* const TITLES[] = {"Paso 1 T =", "Paso 2 R =", "Paso 3 T =", "Paso 4 Sh =",
                                  "Paso 5 S =", "Transformacion Total ="};
    for (int i = 0; i < students; ++i) {
        std::snprintf(id, sizeof id, "s%04d", i);
        std::vector<std::vector<double>> key = keyOf(keys + "/" + id + ".txt");
        if (i % 4 == 1) {
            std::vector<double>& r = key[1];
            for (int a = 0; a < 4; ++a)
                for (int b = a + 1; b < 4; ++b) std::swap(r[4 * a + b], r[4 * b + a]);
        } else if (i % 4 == 2) {
            for (int e : {3, 7, 11}) key[0][e] = -key[0][e];
        } else if (i % 4 == 3) {
            key[5][5] += 0.5;
        }
        std::string text;
        for (int s = 0; s < 6; ++s) text += written(TITLES[s], key[s]);
        writeFile(answers + "/" + id + ".txt", text);
    }

    const char* before = std::getenv("GRADE_TIME_BEFORE");
    std::vector<double> grade, floor, earlier, ratios, earlierRatios;
    for (int run = 0; run < runs; ++run) {
        grade.push_back(timedRun({VIEW_STEPS_PATH, "--grade", exercises, "--answers", answers}, null));
        floor.push_back(timedRun({READ_FILES_PATH, exercises, answers}, null));
        ratios.push_back(grade.back() / floor.back());
        if (before != nullptr) {
            earlier.push_back(timedRun({before, "--grade", exercises, "--answers", answers}, null));
            earlierRatios.push_back(earlier.back() / floor.back());
        }
    }
    const double g = median(grade), f = median(floor);
    // The spread: the lowest and highest of the runs.
    auto spread = [](std::vector<double> v, double scale) {
        std::sort(v.begin(), v.end());
        char text[64];
        std::snprintf(text, sizeof text, "%.2f to %.2f", v.front() / scale, v.back() / scale);
        return std::string(text);
    };
    std::printf("%d students, median of %d runs (lowest to highest)\n", students, runs);
    std::printf("view-steps --grade: %.1f ms (%s)\n", g / 1000, spread(grade, 1000).c_str());
    std::printf("floor, a C program reading the same %d files: %.1f ms (%s)\n", 2 * students, f / 1000,
                spread(floor, 1000).c_str());
    std::printf("ratio: %.2f (each run's own: median %.2f, %s)\n", g / f, median(ratios),
                spread(ratios, 1).c_str());
    if (before != nullptr) {
        std::printf("before (%s): %.1f ms (%s), ratio %.2f (each run's own: median %.2f, %s)\n", before,
                    median(earlier) / 1000, spread(earlier, 1000).c_str(), median(earlier) / f,
                    median(earlierRatios), spread(earlierRatios, 1).c_str());
    }

    if (keep) {
        std::printf("class kept in %s\n", base);
        return 0;
    }
    double checks = 0;
    for (int i = 0; i < students; ++i) {
        std::snprintf(id, sizeof id, "s%04d", i);
        checks += timedRun({VIEW_STEPS_PATH, exercises + "/" + id + ".view", "--check",
                            answers + "/" + id + ".txt"},
                           null, 1);
    }
    std::printf("%d view-steps --check processes, one after another: %.1f ms, %.1f times --grade\n",
                students, checks / 1000, checks / g);
    const int removed = std::system(("rm -rf " + dir).c_str());
    return removed == 0 ? 0 : 1;
}
