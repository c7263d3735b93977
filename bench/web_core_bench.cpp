// The web page's work for one edit, natively: read the query, make the reports, the
// explanation and the warnings, draw the stages. web_measure.js runs the same loop in
// WebAssembly (vs_read_query does this work) and compares the two.
// Usage: web_core_bench COUNT   prints the median microseconds of one edit over 5 rounds.
#include "core.h"
#include "drawing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    std::vector<double> rounds;
    size_t bytes = 0;  // what was made, so that none of it can be left out
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            // The query an edit of vrp.x makes, as the page's fields write it.
            const std::string query = "vrp=" + std::to_string(i % 40) + ".5,0,54&kind=3&method=documented";
            const PageView view = readViewQuery(query);
            const PageTexts texts = pageTexts(view);
            const ViewDrawing drawing =
                drawView(view.settings.view, view.settings.kind, view.settings.method);
            bytes += texts.reports.size() + texts.explain.size() + drawing.stages.size();
        }
        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        rounds.push_back(elapsed.count() / count);
    }
    std::sort(rounds.begin(), rounds.end());
    std::printf("%.2f\n", rounds[rounds.size() / 2]);
    return bytes == 0;
}
