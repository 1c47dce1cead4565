// The same runs drawn by glyphkiln (from C and from Lua), SDL2_ttf, the
// FreeType baseline and the baseline as a Lua function drawing into a
// userdata, side by side in one process.
#pragma once

#include "bench/ft_baseline.h"
#include "bench/glyphkiln_engine.h"
#include "bench/median_table.h"
#include "bench/sdl_ttf_engine.h"
#include "bench/workloads.h"

#include <string>
#include <vector>

struct OutputSize {
    int width;
    int height;
};

struct DrawingEngines {
    LuaState lua;
    FtBaselinePtr baseline;
    std::vector<SdlFont> sdl_fonts;  // one per workload
    // Per workload: what each engine drew when checked.
    std::vector<OutputSize> glyphkiln_sizes;
    std::vector<OutputSize> sdl_sizes;
    std::vector<OutputSize> baseline_sizes;
};

// Opens every engine and draws each workload once with it. Throws
// std::runtime_error when an engine fails or draws nothing.
void open_engines(const std::vector<Workload>& workloads, DrawingEngines& engines);

// The drawings under glibc's default heap ("draw/...") or, run after it, with
// the heap kept warm ("warm/...": large blocks from the heap, never trimmed,
// so that no engine pays page faults). The warm ones only where the default
// ones ran.
enum class Heap { default_heap, warm };

// workloads and engines must outlive the benchmark run.
void register_drawing_benchmarks(const std::vector<Workload>& workloads,
                                 DrawingEngines& engines, Heap heap,
                                 const Medians& default_medians);

// Sets the warm heap for the rest of the process.
void keep_heap_warm();

// Markdown tables: output sizes; median microseconds under both heaps; the
// ratios under both heaps and the memory traffic per output byte.
std::string drawing_table(const std::vector<Workload>& workloads,
                          const DrawingEngines& engines, const Medians& default_medians,
                          const Medians& warm_medians);
