#include "bench/drawing_benchmarks.h"

#include "bench/ft_baseline_lua.h"
#include "bench/memory_traffic.h"
#include "bench/pixel_image.h"
#include "bench/table_cells.h"

#include <SDL_ttf.h>
#include <malloc.h>

#include <cstring>
#include <stdexcept>

namespace {

// Calls per run of the Lua loop; the reported time is per call.
constexpr int LUA_LOOP_CALLS = 16;

const char* const ENGINE_NAMES[] = {"glyphkiln_c", "glyphkiln_lua", "sdl2_ttf", "baseline",
                                    "baseline_lua"};
constexpr int ENGINE_COUNT = 5;

// The settings of the warm heap: glibc's largest mmap threshold, and a trim
// threshold no drawing reaches.
constexpr int WARM_MMAP_THRESHOLD = 32 * 1024 * 1024;
constexpr int WARM_TRIM_THRESHOLD = 512 * 1024 * 1024;

const char* heap_prefix(Heap heap) { return heap == Heap::warm ? "warm" : "draw"; }

std::string benchmark_name(const Workload& workload, const char* engine, Heap heap)
{
    return std::string(heap_prefix(heap)) + "/" + workload.name + "/" + engine;
}

DrawCall draw_call(const Workload& workload)
{
    return DrawCall{workload.cp932, workload.font->family, workload.height, TEXT_COLOR};
}

// The baseline's Lua function takes the text in UTF-8.
DrawCall baseline_call(const Workload& workload)
{
    return DrawCall{workload.utf8, workload.font->family, workload.height, TEXT_COLOR};
}

std::string baseline_key(const Workload& workload)
{
    return "glyphkiln bench: FreeType baseline, " + workload.name;
}

void fail(const Workload& workload, const char* engine, const char* what)
{
    throw std::runtime_error(std::string(engine) + " on " + workload.name + ": " + what);
}

} // namespace

void open_engines(const std::vector<Workload>& workloads, DrawingEngines& engines)
{
    engines.lua = glyphkiln_state();
    engines.baseline = ft_baseline_new();
    sdl_ttf_start();
    for (const Workload& workload : workloads) {
        const DrawOutput drawn = glyphkiln_draw_checked(engines.lua.get(), draw_call(workload));
        if (drawn.width < 1 || !drawn.has_coverage)
            fail(workload, "glyphkiln", "no coverage");
        engines.glyphkiln_sizes.push_back({drawn.width, drawn.height});

        engines.sdl_fonts.push_back(sdl_ttf_open(*workload.font, workload.ppem));
        const SdlSurface surface =
            sdl_ttf_draw(engines.sdl_fonts.back().get(), workload.utf8, TEXT_COLOR);
        if (!sdl_surface_has_coverage(surface.get()))
            fail(workload, "SDL2_ttf", "no coverage");
        engines.sdl_sizes.push_back({surface->w, surface->h});

        const BaselineImage image = ft_baseline_draw(*engines.baseline, *workload.font,
                                                     workload.ppem, workload.code_points,
                                                     TEXT_COLOR);
        if (image.width < 1 ||
            !has_coverage(reinterpret_cast<const std::uint8_t*>(image.pixels.get()), image.width,
                          image.height, static_cast<std::size_t>(image.width) * 4))
            fail(workload, "baseline", "no coverage");
        engines.baseline_sizes.push_back({image.width, image.height});

        register_lua_baseline(engines.lua.get(), baseline_key(workload), *engines.baseline,
                              *workload.font, workload.ppem);
        lua_State* L = engines.lua.get();
        lua_getfield(L, LUA_REGISTRYINDEX, baseline_key(workload).c_str());
        lua_pushlstring(L, workload.utf8.data(), workload.utf8.size());
        lua_pushnil(L);
        lua_pushnil(L);
        lua_pushinteger(L, TEXT_COLOR);
        lua_call(L, 4, 3);
        const bool same = lua_objlen(L, -3) == static_cast<std::size_t>(image.width) *
                                                   image.height * 4 &&
                          std::memcmp(lua_touserdata(L, -3), image.pixels.get(),
                                      lua_objlen(L, -3)) == 0;
        lua_pop(L, 3);
        if (!same)
            fail(workload, "baseline into a Lua userdata", "not the baseline's pixels");
    }
}

void keep_heap_warm()
{
    mallopt(M_MMAP_THRESHOLD, WARM_MMAP_THRESHOLD);
    mallopt(M_TRIM_THRESHOLD, WARM_TRIM_THRESHOLD);
}

void register_drawing_benchmarks(const std::vector<Workload>& workloads,
                                 DrawingEngines& engines, Heap heap,
                                 const Medians& default_medians)
{
    // The warm run repeats what the default run measured.
    const auto wanted = [&](const Workload& workload, const char* engine) {
        return heap == Heap::default_heap ||
               median_of(default_medians, benchmark_name(workload, engine,
                                                         Heap::default_heap)) >= 0;
    };
    for (std::size_t i = 0; i < workloads.size(); ++i) {
        const Workload& workload = workloads[i];
        const DrawCall call = draw_call(workload);
        lua_State* L = engines.lua.get();
        TTF_Font* sdl_font = engines.sdl_fonts[i].get();
        FtBaseline* baseline = engines.baseline.get();

        if (wanted(workload, ENGINE_NAMES[0]))
        benchmark::RegisterBenchmark(benchmark_name(workload, ENGINE_NAMES[0], heap).c_str(),
                                     [L, call](benchmark::State& state) {
                                         for (auto _ : state)
                                             glyphkiln_draw(L, call);
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        if (wanted(workload, ENGINE_NAMES[1]))
        benchmark::RegisterBenchmark(benchmark_name(workload, ENGINE_NAMES[1], heap).c_str(),
                                     [L, call](benchmark::State& state) {
                                         while (state.KeepRunningBatch(LUA_LOOP_CALLS))
                                             glyphkiln_draw_from_lua(L, call, LUA_LOOP_CALLS);
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        if (wanted(workload, ENGINE_NAMES[2]))
        benchmark::RegisterBenchmark(benchmark_name(workload, ENGINE_NAMES[2], heap).c_str(),
                                     [sdl_font, &workload](benchmark::State& state) {
                                         for (auto _ : state) {
                                             SdlSurface surface = sdl_ttf_draw(
                                                 sdl_font, workload.utf8, TEXT_COLOR);
                                             benchmark::DoNotOptimize(surface.get());
                                         }
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        if (wanted(workload, ENGINE_NAMES[3]))
        benchmark::RegisterBenchmark(benchmark_name(workload, ENGINE_NAMES[3], heap).c_str(),
                                     [baseline, &workload](benchmark::State& state) {
                                         for (auto _ : state) {
                                             BaselineImage image = ft_baseline_draw(
                                                 *baseline, *workload.font, workload.ppem,
                                                 workload.code_points, TEXT_COLOR);
                                             benchmark::DoNotOptimize(image.pixels.get());
                                         }
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        if (wanted(workload, ENGINE_NAMES[4]))
        benchmark::RegisterBenchmark(benchmark_name(workload, ENGINE_NAMES[4], heap).c_str(),
                                     [L, key = baseline_key(workload),
                                      call = baseline_call(workload)](benchmark::State& state) {
                                         while (state.KeepRunningBatch(LUA_LOOP_CALLS))
                                             draw_from_lua_loop(L, key.c_str(), call,
                                                                LUA_LOOP_CALLS);
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
}

std::string drawing_table(const std::vector<Workload>& workloads,
                          const DrawingEngines& engines, const Medians& default_medians,
                          const Medians& warm_medians)
{
    std::string table =
        "| workload | ppem | glyphkiln W×H | SDL2_ttf W×H | baseline W×H |\n"
        "|---|---|---|---|---|\n";
    for (std::size_t i = 0; i < workloads.size(); ++i) {
        const OutputSize sizes[] = {engines.glyphkiln_sizes[i], engines.sdl_sizes[i],
                                    engines.baseline_sizes[i]};
        table += "| " + workloads[i].name + " | " + std::to_string(workloads[i].ppem);
        for (const OutputSize& size : sizes)
            table += " | " + size_text(size.width, size.height);
        table += " |\n";
    }

    const Medians* heaps[2] = {&default_medians, &warm_medians};
    constexpr Heap HEAPS[2] = {Heap::default_heap, Heap::warm};
    table += "\nMicroseconds per call, default heap | warm heap:\n\n"
             "| workload | glyphkiln from C | glyphkiln from Lua | SDL2_ttf | baseline "
             "| baseline into Lua from Lua "
             "| warm: glyphkiln from C | glyphkiln from Lua | SDL2_ttf | baseline "
             "| baseline into Lua from Lua |\n"
             "|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const Workload& workload : workloads) {
        table += "| " + workload.name;
        for (int h = 0; h < 2; ++h)
            for (int e = 0; e < ENGINE_COUNT; ++e)
                table += " | " + micros(median_of(*heaps[h], benchmark_name(workload,
                                                                             ENGINE_NAMES[e],
                                                                             HEAPS[h])));
        table += " |\n";
    }

    // The ratios of the call from Lua, as scripts make it, then from C; the
    // traffic past this machine's second- and last-level caches.
    const std::int64_t caches[2] = {cache_bytes(2), cache_bytes(3)};
    table += "\nRatios, default heap | warm heap; memory traffic in bytes per output byte "
             "past the L2 (" + std::to_string(caches[0] / 1024) + " KiB) and the L3 (" +
             std::to_string(caches[1] / 1024) +
             " KiB), computed from the passes' sizes:\n\n"
             "| workload | Lua/SDL2_ttf | Lua/baseline into Lua | Lua/baseline | C/SDL2_ttf "
             "| C/baseline | warm: Lua/SDL2_ttf | Lua/baseline into Lua | Lua/baseline "
             "| C/SDL2_ttf | C/baseline "
             "| glyphkiln past L2 | past L3 | baseline past L2 | past L3 |\n"
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (std::size_t i = 0; i < workloads.size(); ++i) {
        const Workload& workload = workloads[i];
        table += "| " + workload.name;
        for (int h = 0; h < 2; ++h) {
            double times[ENGINE_COUNT];
            for (int e = 0; e < ENGINE_COUNT; ++e)
                times[e] = median_of(*heaps[h], benchmark_name(workload, ENGINE_NAMES[e],
                                                               HEAPS[h]));
            table += " | " + ratio(times[1], times[2]) + " | " + ratio(times[1], times[4]) +
                     " | " + ratio(times[1], times[3]) + " | " + ratio(times[0], times[2]) +
                     " | " + ratio(times[0], times[3]);
        }
        const OutputSize drawn = engines.glyphkiln_sizes[i];
        const OutputSize base = engines.baseline_sizes[i];
        // Every workload text lies in the Basic Multilingual Plane.
        const double held = held_row_share(
            std::wstring(workload.code_points.begin(), workload.code_points.end()),
            std::wstring(workload.font->family.begin(), workload.font->family.end()),
            workload.height);
        for (std::int64_t cache : caches)
            table += " | " + (cache > 0 && held >= 0
                                  ? ratio(glyphkiln_traffic({drawn.width, drawn.height}, cache,
                                                            held),
                                          1)
                                  : std::string("–"));
        for (std::int64_t cache : caches)
            table += " | " + (cache > 0 ? ratio(baseline_traffic({base.width, base.height},
                                                                 cache),
                                                1)
                                        : std::string("–"));
        table += " |\n";
    }
    return table;
}
