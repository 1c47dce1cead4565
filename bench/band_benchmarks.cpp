#include "bench/band_benchmarks.h"

#include "bench/table_cells.h"
#include "render/band_plan.h"
#include "render/render_text.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

// Every workload text lies in the Basic Multilingual Plane: one UTF-16 unit
// per code point.
std::wstring utf16_units(const std::u32string& code_points)
{
    return std::wstring(code_points.begin(), code_points.end());
}

std::wstring wide_face(const std::string& family)
{
    return std::wstring(family.begin(), family.end());
}

// The long line again at this cell height: about 24 MB of picture.
constexpr std::int32_t TALL_LINE_HEIGHT = 60;

std::string band_name(const BandCall& call, bool in_bands)
{
    return "bands/" + call.name + (in_bands ? "/in_bands" : "/one_piece");
}

BandCall band_call(lua_State* L, const std::string& name, const Workload& workload,
                   std::int32_t height)
{
    BandCall call{name, utf16_units(workload.code_points), wide_face(workload.font->family),
                  DrawParams{height, static_cast<std::int32_t>(TEXT_COLOR), 0, 0, 0, 0, 0}, 0,
                  0};
    const int top = lua_gettop(L);
    const DrawResult drawn = render_text(L, call.text.c_str(), call.face.c_str(), call.params);
    lua_settop(L, top);
    call.width = drawn.width;
    call.height = drawn.height;
    return call;
}

} // namespace

void register_band_benchmarks(const std::vector<Workload>& workloads, lua_State* L,
                              std::vector<BandCall>& calls)
{
    for (const Workload& workload : workloads) {
        calls.push_back(band_call(L, workload.name, workload, workload.height));
        if (workload.name.rfind("latin", 0) == 0)
            calls.push_back(band_call(L, workload.name.substr(0, workload.name.rfind('_')) +
                                             "_h" + std::to_string(TALL_LINE_HEIGHT),
                                      workload, TALL_LINE_HEIGHT));
    }
    for (const BandCall& call : calls) {
        if (call.width < 1)
            continue;
        const BandCall* c = &call;
        for (bool in_bands : {false, true}) {
            const std::int32_t columns = in_bands ? band_columns(call.height) : INT32_MAX;
            benchmark::RegisterBenchmark(
                band_name(call, in_bands).c_str(), [L, c, columns](benchmark::State& state) {
                    const int top = lua_gettop(L);
                    for (auto _ : state) {
                        const DrawResult result = render_text_in_bands(
                            L, c->text.c_str(), c->face.c_str(), c->params, columns);
                        benchmark::DoNotOptimize(result.width);
                        lua_settop(L, top);
                    }
                })
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
        }
    }
}

std::string band_table(const std::vector<BandCall>& calls, const Medians& medians)
{
    std::string table = "| drawing | W×H | MB | plan | one piece µs | in bands µs | "
                        "bands/one piece |\n"
                        "|---|---|---|---|---|---|---|\n";
    for (const BandCall& call : calls) {
        const double one = median_of(medians, band_name(call, false));
        const double banded = median_of(medians, band_name(call, true));
        if (one < 0 && banded < 0)
            continue;
        const BandPlan plan = plan_bands_by_size(call.width, call.height);
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "%.1f",
                      static_cast<double>(call.width) * call.height * 4 / 1e6);
        std::string text = "| " + call.name + " | " + size_text(call.width, call.height) + " | " +
                           numbers + " | " +
                           (plan.count > 1 ? std::to_string(plan.count) + " bands of " +
                                                 std::to_string(plan.columns)
                                           : std::string("one piece")) +
                           " | " + micros(one) + " | " + micros(banded) + " | ";
        if (one > 0 && banded >= 0) {
            std::snprintf(numbers, sizeof numbers, "%.2f", banded / one);
            text += numbers;
        } else {
            text += "–";
        }
        table += text + " |\n";
    }
    return table;
}
