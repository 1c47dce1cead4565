// The drawings by render_text in one piece and in bands of the platform's
// band width, interleaved in one run, so that the plan's choice between them
// (by the picture's size) is measured on the machine at hand. Also the long
// line at a height whose picture outgrows the last-level cache.
#pragma once

#include "bench/median_table.h"
#include "bench/workloads.h"
#include "render/render_text.h"

extern "C" {
#include <lua.h>
}

#include <cstdint>
#include <string>
#include <vector>

struct BandCall {
    std::string name;
    std::wstring text;
    std::wstring face;
    DrawParams params;
    std::int32_t width; // as drawn once when registered
    std::int32_t height;
};

// Fills calls (which must be empty) and registers their benchmarks. The
// buffers go on L's stack and are dropped at once. L and calls must outlive
// the benchmark run, calls unchanged.
void register_band_benchmarks(const std::vector<Workload>& workloads, lua_State* L,
                              std::vector<BandCall>& calls);

// A Markdown table: picture size, the plan's choice, both times and their ratio.
std::string band_table(const std::vector<BandCall>& calls, const Medians& medians);
