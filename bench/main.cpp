// glyphkiln_bench: every engine and micro-benchmark in one process, the
// repetitions interleaved, then the tables of medians.
#include "bench/band_benchmarks.h"
#include "bench/drawing_benchmarks.h"
#include "bench/median_table.h"
#include "bench/micro_benchmarks.h"
#include "bench/shaping_benchmarks.h"
#include "bench/thread_scaling.h"
#include "bench/workloads.h"

#include <SDL_ttf.h>

#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace {

// Defaults for one command; flags given on the command line come later and win.
const char* const DEFAULT_FLAGS[] = {
    "--benchmark_repetitions=9",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_report_aggregates_only=true",
    "--benchmark_min_time=0.2",
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args{argv[0]};
    for (const char* flag : DEFAULT_FLAGS)
        args.push_back(const_cast<char*>(flag));
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    std::vector<Workload> workloads;
    DrawingEngines engines;
    try {
        workloads = prepare_workloads();
        open_engines(workloads, engines);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "glyphkiln_bench: %s\n", failure.what());
        return 1;
    }
    register_drawing_benchmarks(workloads, engines, Heap::default_heap, {});
    std::vector<BandCall> band_calls;
    register_band_benchmarks(workloads, engines.lua.get(), band_calls);
    register_thread_scaling_benchmarks(workloads);
    register_micro_benchmarks();
    register_shaping_benchmarks();

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // The same drawings again with the heap kept warm: once set, glibc's
    // thresholds cannot go back to their adaptive defaults, so this comes last.
    keep_heap_warm();
    register_drawing_benchmarks(workloads, engines, Heap::warm, reporter.medians());
    MedianReporter warm_reporter;
    benchmark::RunSpecifiedBenchmarks(&warm_reporter, "^warm/");

    std::printf("\nMedian microseconds per call (real time), one run:\n\n%s\n%s",
                drawing_table(workloads, engines, reporter.medians(), warm_reporter.medians())
                    .c_str(),
                micro_table(reporter.medians()).c_str());
    std::printf("\nrender_text in one piece and in bands of the native band width, median "
                "microseconds per call from C, and the plan's choice:\n\n%s",
                band_table(band_calls, reporter.medians()).c_str());
    std::printf("\nThreads drawing at once, each with its own Lua state: throughput over N "
                "times one thread's (%u CPUs):\n\n%s",
                std::thread::hardware_concurrency(),
                thread_scaling_table(workloads, reporter.medians()).c_str());
    std::printf("\nHeap one more drawing thread keeps (state and caches, every workload "
                "drawn once): %.1f MiB\n",
                static_cast<double>(heap_per_drawing_thread(workloads)) / (1024 * 1024));
    benchmark::Shutdown();
    engines.sdl_fonts.clear();
    TTF_Quit();
    return 0;
}
