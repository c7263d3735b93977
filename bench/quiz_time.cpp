// The quiz bank's time: `view-steps --quiz N --out FILE` as a whole process, and in this
// process the bank's own work without the pictures (the views, their keys, explanations and
// slips, and the XML text), so that the drawing's share shows.
// Usage: quiz_time [QUESTIONS] [RUNS]
#include "explain.h"
#include "quiz_bank.h"
#include "timed_run.h"
#include "viewfile.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Each run times the child process first, then builds a bank for the same number of questions
// here, so both series meet similar machine load. Both are kept in microseconds and divided by
// 1000 when printed.
int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const int null = open("/dev/null", O_WRONLY);
    char folder[] = "/tmp/quiz-time-XXXXXX";
    // mkdtemp replaces the X's in place, so folder must be a writable array and out can be built
    // only after this call.
    if (mkdtemp(folder) == nullptr) return 1;
    const std::string out = std::string(folder) + "/bank.xml";
    std::vector<double> whole, text, textCpu;
    size_t bytes = 0, textBytes = 0;
    for (int run = 0; run < runs; ++run) {
        whole.push_back(timedRun({VIEW_STEPS_PATH, "--quiz", std::to_string(count), "--out", out}, null));
        // Both clocks start before the views are generated, so parsing and normalizing count too;
        // wall time well above CPU time means the process was waiting.
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        QuizSettings settings;
        std::vector<QuizVariant> variants;
        ViewNormalization sample;
        for (const std::string& file : quizViewFiles("", settings.kind, settings.method, count)) {
            const ViewSpec view = parseViewText(file, "").settings.view;
            ViewNormalization n;
            buildNormalization(view, settings.kind, settings.method, n);
            variants.push_back({file, "", explainNormalization(view, settings.kind, settings.method, n)});
            sample = n;
        }
        // Uses the last view's normalization, and must come before quizBankXml, which takes these
        // settings.
        settings.asked = everyStep(sample);
        const std::string xml = quizBankXml(settings, variants);
        text.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        textCpu.push_back(1e6 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        textBytes = xml.size();
    }
    // Every run gets the same path, so this sizes the file left after the last; bytes stays 0 if
    // it cannot be opened.
    FILE* bank = std::fopen(out.c_str(), "rb");
    if (bank != nullptr) {
        std::fseek(bank, 0, SEEK_END);
        bytes = static_cast<size_t>(std::ftell(bank));
        std::fclose(bank);
    }
    // The file goes first because rmdir removes only an empty folder.
    std::remove(out.c_str());
    rmdir(folder);
    std::printf("%d questions, %d runs, medians:\n", count, runs);
    std::printf("  view-steps --quiz, the whole process: %.1f ms, %zu bytes written\n", median(whole) / 1000, bytes);
    std::printf("  the bank without pictures, in process: %.1f ms (%.1f ms of CPU), %zu bytes\n",
                median(text) / 1000, median(textCpu) / 1000, textBytes);
    return 0;
}
