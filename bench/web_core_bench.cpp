// The web page's work for one edit, natively and (built by em++ into a node program) in
// WebAssembly, from this one source: the reports alone (read the query, normalize, write
// the reports), and the whole edit (the reports, the explanation, the warnings and the
// drawing model's stages). web_measure.js runs both builds and compares them.
// Usage: web_core_bench COUNT   prints the median microseconds of each over 5 rounds:
// "reports US edit US".
#include "core.h"
#include "drawing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The query an edit of vrp.x makes, as the page's fields write it.
std::string editQuery(int i)
{
    return "vrp=" + std::to_string(i % 40) + ".5,0,54&kind=3&method=documented";
}

// The reports of the edited view; returns their length.
size_t reportsOnly(int i)
{
    const PageView view = readViewQuery(editQuery(i));
    ViewNormalization n;
    buildNormalization(view.settings.view, view.settings.kind, view.settings.method, n);
    return viewNormalizationText(n).size();
}

// What the page's core does for an edit; returns the length of what it made.
size_t wholeEdit(int i)
{
    const PageView view = readViewQuery(editQuery(i));
    const PageTexts texts = pageTexts(view);
    const ViewDrawing drawing = drawView(view.settings.view, view.settings.kind, view.settings.method);
    return texts.reports.size() + texts.explain.size() + drawing.stages.size();
}

// The median over 5 rounds of count calls, in microseconds a call, after a second of
// untimed calls: WebAssembly starts on the engine's quick baseline code and is compiled
// again, optimized, in the background once it is hot; the rounds time the code an edit
// runs on once the page has been open a moment.
template <typename Work>
double medianMicroseconds(int count, Work work, size_t& made)
{
    const auto warmStart = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() - warmStart < std::chrono::seconds(1); ++i) {
        made += work(i);
    }
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) made += work(i);
        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        rounds.push_back(elapsed.count() / count);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    size_t made = 0;  // what was made, so that none of the work can be left out
    const double reports = medianMicroseconds(count, reportsOnly, made);
    const double edit = medianMicroseconds(count, wholeEdit, made);
    std::printf("reports %.2f edit %.2f\n", reports, edit);
    return made == 0;
}
