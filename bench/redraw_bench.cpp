// The cost of one redraw's console work, without GL: the normalization with its six
// reports, the normalization alone, and the floor of writing the same bytes at once.
// Reports go to /dev/null.
#include "scene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// The exact bytes of one redraw's reports, captured once through a temporary file.
std::string reportBytes()
{
    std::FILE* saved = stdout;
    std::FILE* capture = std::tmpfile();
    stdout = capture;
    GlMatrix out;
    computeHouseView(out, PROJ_PERSPECTIVE_TO_PARALLEL);
    std::fflush(capture);
    stdout = saved;
    std::string bytes(static_cast<size_t>(std::ftell(capture)), '\0');
    std::rewind(capture);
    size_t read = std::fread(bytes.data(), 1, bytes.size(), capture);
    bytes.resize(read);
    std::fclose(capture);
    return bytes;
}

// What a redraw does before GL: normalize, print, flush.
void RedrawWithReports(benchmark::State& state)
{
    GlMatrix out;
    for (auto _ : state) {
        computeHouseView(out, PROJ_PERSPECTIVE_TO_PARALLEL);
        std::fflush(stdout);
        benchmark::DoNotOptimize(out);
    }
}

// The floor: the same bytes, already formatted, in one fwrite and a flush.
void WritePreparedBytes(benchmark::State& state)
{
    const std::string bytes = reportBytes();
    for (auto _ : state) {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fflush(stdout);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The arithmetic alone: steps, product and hand-off, no reports.
void TransformOnly(benchmark::State& state)
{
    ViewSpec view = HOUSE_VIEW;
    for (auto _ : state) {
        benchmark::DoNotOptimize(view);
        ViewNormalization n;
        buildViewNormalization(view, PROJ_PERSPECTIVE_TO_PARALLEL, n);
        GlMatrix out;
        toGlMatrix(n.total, out);
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(WritePreparedBytes);
BENCHMARK(RedrawWithReports);
BENCHMARK(TransformOnly);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The benchmark's own table goes to stderr; the reports go nowhere.
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&std::cerr);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
