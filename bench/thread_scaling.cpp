#include "bench/thread_scaling.h"

#include "bench/ft_baseline.h"
#include "bench/glyphkiln_engine.h"
#include "bench/table_cells.h"

#include <malloc.h>

#include <thread>

namespace {

constexpr int THREAD_COUNTS[] = {1, 2, 4, 8};
constexpr int LUA_LOOP_CALLS = 16;
// glyphkiln from C and from a Lua loop, and the FreeType baseline, whose
// scaling is what the machine itself allows.
enum class Engine { c, lua, baseline };
constexpr const char* ENGINE_KEYS[] = {"c", "lua", "baseline"};
constexpr const char* ENGINE_LABELS[] = {"glyphkiln from C", "glyphkiln from Lua",
                                         "FreeType baseline"};

std::string benchmark_name(const Workload& workload, const char* from, int threads)
{
    return "threads/" + workload.name + "/" + from + "/" + std::to_string(threads);
}

DrawCall draw_call(const Workload& workload)
{
    return DrawCall{workload.cp932, workload.font->family, workload.height, TEXT_COLOR};
}

// Every thread of a run makes its own state and warms its own caches before
// the clock starts.
void draw_on_each_thread(benchmark::State& state, const Workload& workload, Engine engine)
{
    if (engine == Engine::baseline) {
        FtBaselinePtr baseline = ft_baseline_new();
        ft_baseline_draw(*baseline, *workload.font, workload.ppem, workload.code_points,
                         TEXT_COLOR);
        for (auto _ : state) {
            BaselineImage image = ft_baseline_draw(*baseline, *workload.font, workload.ppem,
                                                   workload.code_points, TEXT_COLOR);
            benchmark::DoNotOptimize(image.pixels.get());
        }
        return;
    }
    const DrawCall call = draw_call(workload);
    const bool from_lua = engine == Engine::lua;
    LuaState lua = glyphkiln_state();
    lua_State* L = lua.get();
    glyphkiln_draw(L, call);
    if (from_lua) {
        while (state.KeepRunningBatch(LUA_LOOP_CALLS))
            glyphkiln_draw_from_lua(L, call, LUA_LOOP_CALLS);
    } else {
        for (auto _ : state)
            glyphkiln_draw(L, call);
    }
}

std::size_t heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

void register_thread_scaling_benchmarks(const std::vector<Workload>& workloads)
{
    for (const Workload& workload : workloads)
        for (int e = 0; e < 3; ++e)
            for (int threads : THREAD_COUNTS) {
                const auto engine = static_cast<Engine>(e);
                // Real time over all threads' calls: the time per call of the
                // whole process, whose inverse is its throughput.
                benchmark::RegisterBenchmark(
                    benchmark_name(workload, ENGINE_KEYS[e], threads).c_str(),
                    [&workload, engine](benchmark::State& state) {
                        draw_on_each_thread(state, workload, engine);
                    })
                    ->Threads(threads)
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime();
            }
}

std::string thread_scaling_table(const std::vector<Workload>& workloads,
                                 const Medians& medians)
{
    std::string table = "| workload | engine | 1 thread µs per call |";
    std::string rule = "|---|---|---|";
    for (int threads : THREAD_COUNTS) {
        if (threads == 1)
            continue;
        table += " " + std::to_string(threads) + " threads |";
        rule += "---|";
    }
    table += "\n" + rule + "\n";
    for (const Workload& workload : workloads)
        for (int e = 0; e < 3; ++e) {
            const char* from = ENGINE_KEYS[e];
            const double one = median_of(medians, benchmark_name(workload, from, 1));
            table += "| " + workload.name + " | " + ENGINE_LABELS[e] + " | " + micros(one) + " |";
            for (int threads : THREAD_COUNTS) {
                if (threads == 1)
                    continue;
                const double per_call = median_of(medians, benchmark_name(workload, from, threads));
                table += " " + ratio(one, per_call < 0 ? -1 : per_call * threads) + " |";
            }
            table += "\n";
        }
    return table;
}

std::size_t heap_per_drawing_thread(const std::vector<Workload>& workloads)
{
    std::size_t kept = 0;
    std::thread([&] {
        const std::size_t before = heap_in_use();
        LuaState lua = glyphkiln_state();
        for (const Workload& workload : workloads)
            glyphkiln_draw(lua.get(), draw_call(workload));
        lua_gc(lua.get(), LUA_GCCOLLECT, 0);
        const std::size_t after = heap_in_use();
        kept = after > before ? after - before : 0;
    }).join();
    return kept;
}
