#include "bench/shaping_benchmarks.h"

#include "platform/platform.h"
#include "platform/shaping/shaping.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct ShapingRun {
    const char* name;
    std::wstring text;
    const wchar_t* face;
};

std::vector<ShapingRun> shaping_runs()
{
    std::wstring latin;
    while (latin.size() < 4000)
        latin += L"Hello, World! fi ffl AV To 0123456789 ";
    latin.resize(4000);
    std::wstring japanese;
    while (japanese.size() < 33)
        japanese += L"\x65E5\x672C\x8A9E\x306E\x30C6\x30AD\x30B9\x30C8\x3002";
    japanese.resize(33);
    return {
        {"hello", L"Hello, World!", L"DejaVu Sans"},
        {"latin4000", latin, L"DejaVu Sans"},
        {"japanese33", japanese, L"Noto Sans CJK JP"},
        {"arabic_sentence",
         L"\x0627\x0644\x0633\x0644\x0627\x0645 \x0639\x0644\x064A\x0643\x0645 123",
         L"DejaVu Sans"},
    };
}

void scan(benchmark::State& state, const std::wstring& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(run_needs_shaping(text.data(), static_cast<int>(text.size())));
}

// Two runs that differ in their last unit, in turn, so that the call never
// takes the extents it kept of the run before.
void measure(benchmark::State& state, const std::wstring& text, const wchar_t* face)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(-32, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    HGDIOBJ old = SelectObject(dc, font);
    std::wstring texts[2] = {text, text};
    texts[1].back() = texts[1].back() == L'!' ? L'?' : L'!';
    std::vector<INT> extents(text.size());
    int turn = 0;
    for (auto _ : state) {
        SIZE size{};
        const std::wstring& run = texts[turn ^= 1];
        GetTextExtentExPointW(dc, run.data(), static_cast<int>(run.size()), 0, nullptr,
                              extents.data(), &size);
        benchmark::DoNotOptimize(size);
    }
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

} // namespace

void register_shaping_benchmarks()
{
    for (const ShapingRun& run : shaping_runs()) {
        benchmark::RegisterBenchmark((std::string("shaping/scan/") + run.name).c_str(),
                                     [text = run.text](benchmark::State& state) {
                                         scan(state, text);
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("shaping/measure/") + run.name).c_str(),
                                     [text = run.text, face = run.face](benchmark::State& state) {
                                         measure(state, text, face);
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
}
