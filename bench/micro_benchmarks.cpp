#include "bench/micro_benchmarks.h"

#include "bench/workloads.h"

#include "platform/platform.h"
#include "render/alpha.h"
#include "text/codepoint_escapes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t TEXT_UNITS = 4095;
// One escape: the whole text is searched by the expression. Then growth with
// the number of escapes, which should be linear.
constexpr int ESCAPE_COUNTS[] = {1, 250, 500, 1000};
// Square bitmaps: 64 kpx stays in the caches like most drawn runs, 1 Mpx
// (4 MiB, a long line) does not.
constexpr std::int32_t SIDES[] = {256, 1024};

// The trace lines of the expansion go to /dev/null while it is measured, and
// the console report keeps the real standard output.
struct StdoutSilenced {
    int saved;
    StdoutSilenced()
    {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int null_device = open("/dev/null", O_WRONLY);
        dup2(null_device, STDOUT_FILENO);
        close(null_device);
    }
    ~StdoutSilenced()
    {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    StdoutSilenced(const StdoutSilenced&) = delete;
    StdoutSilenced& operator=(const StdoutSilenced&) = delete;
};

std::wstring text_without_brace()
{
    const std::wstring words = L"The quick brown fox jumps over the lazy dog. ";
    std::wstring text;
    while (text.size() < TEXT_UNITS)
        text += words;
    text.resize(TEXT_UNITS);
    return text;
}

// count escapes spread evenly, filled up with letters to TEXT_UNITS units.
std::wstring text_with_escapes(int count)
{
    const std::wstring escape = L"{41}";
    const std::size_t gap = (TEXT_UNITS - escape.size() * count) / count;
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += escape + std::wstring(gap, L'x');
    text.resize(TEXT_UNITS, L'x');
    return text;
}

void expand(benchmark::State& state, const std::wstring& text, std::size_t expected_units)
{
    const StdoutSilenced silenced;
    if (expand_codepoint_escapes(text).size() != expected_units) {
        state.SkipWithError("unexpected expansion");
        return;
    }
    for (auto _ : state) {
        std::wstring expanded = expand_codepoint_escapes(text);
        benchmark::DoNotOptimize(expanded.data());
    }
}

std::size_t byte_count(std::int32_t side) { return std::size_t{4} * side * side; }

// A drawn bitmap: mostly background, some glyph edges and insides.
std::vector<std::uint8_t> drawn_bitmap(std::int32_t side)
{
    std::vector<std::uint8_t> bitmap(byte_count(side));
    for (std::size_t i = 0; i < bitmap.size(); ++i)
        bitmap[i] = (i / 4) % 7 == 0 ? static_cast<std::uint8_t>(i * 37) : 0xFF;
    return bitmap;
}

void fill(benchmark::State& state, std::int32_t side)
{
    std::vector<std::uint32_t> bitmap(std::size_t{1} * side * side);
    const std::uint32_t value = background_fill_value(contrast_background(TEXT_COLOR));
    for (auto _ : state) {
        fill_background(bitmap.data(), side, side, value);
        benchmark::ClobberMemory();
    }
    if (bitmap.front() != value || bitmap.back() != value)
        state.SkipWithError("fill missed pixels");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * byte_count(side)));
}

void convert(benchmark::State& state, std::int32_t side)
{
    const std::vector<std::uint8_t> bitmap = drawn_bitmap(side);
    std::vector<std::uint8_t> output(byte_count(side));
    const SampledChannel sampled =
        choose_sampled_channel(TEXT_COLOR, contrast_background(TEXT_COLOR));
    for (auto _ : state) {
        write_output_pixels(bitmap.data(), side, side, TEXT_COLOR, sampled, output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * byte_count(side)));
}

// glibc's memcpy (rep movsb) runs many times slower on some AMD CPUs when the
// destination lies a few bytes past a 4 KiB multiple from the source, as two
// vectors can: the copy goes to the same offset within a page as its source.
void copy(benchmark::State& state, std::int32_t side)
{
    constexpr std::uintptr_t PAGE = 4096;
    const std::vector<std::uint8_t> bitmap = drawn_bitmap(side);
    std::vector<std::uint8_t> memory(byte_count(side) + PAGE);
    std::uint8_t* const output =
        memory.data() + (reinterpret_cast<std::uintptr_t>(bitmap.data()) -
                         reinterpret_cast<std::uintptr_t>(memory.data())) % PAGE;
    for (auto _ : state) {
        std::memcpy(output, bitmap.data(), byte_count(side));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * byte_count(side)));
}

HFONT create_font(const wchar_t* face)
{
    return CreateFontW(32, 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

// Draws the face once, so that its file, size and glyphs are in the caches.
bool use_face(const wchar_t* face)
{
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    const HFONT font = create_font(face);
    bool measured = false;
    if (dc && font) {
        const HGDIOBJ displaced = SelectObject(dc, font);
        INT extents[5];
        SIZE size{0, 0};
        measured = GetTextExtentExPointW(dc, L"Hello", 5, 0, nullptr, extents, &size) &&
                   size.cx > 0;
        SelectObject(dc, displaced);
    }
    if (font)
        DeleteObject(font);
    if (dc)
        DeleteDC(dc);
    return measured;
}

void font_create_delete(benchmark::State& state)
{
    const wchar_t* face = L"DejaVu Sans";
    if (!use_face(face)) {
        state.SkipWithError("the face does not measure");
        return;
    }
    for (auto _ : state) {
        const HFONT font = create_font(face);
        benchmark::DoNotOptimize(font);
        if (!font) {
            state.SkipWithError("CreateFontW failed");
            break;
        }
        DeleteObject(font);
    }
}

std::string escape_name(int count) { return "escapes/" + std::to_string(count) + "_in_4095"; }

const char* const PIXEL_PASSES[] = {"fill_background", "write_output_pixels", "memcpy"};

std::string pixel_name(const char* pass, std::int32_t side)
{
    return std::string("pixels/") + pass + "/" + std::to_string(side) + "x" +
           std::to_string(side);
}

std::string micros(double value)
{
    if (value < 0)
        return "–";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

void register_micro_benchmarks()
{
    const std::wstring plain = text_without_brace();
    benchmark::RegisterBenchmark("escapes/no_brace_4095", [plain](benchmark::State& state) {
        expand(state, plain, TEXT_UNITS);
    })->Unit(benchmark::kMicrosecond)->UseRealTime();
    for (const int count : ESCAPE_COUNTS) {
        const std::wstring text = text_with_escapes(count);
        // Each four-unit escape becomes one unit.
        const std::size_t expected = TEXT_UNITS - 3 * static_cast<std::size_t>(count);
        benchmark::RegisterBenchmark(escape_name(count).c_str(),
                                     [text, expected](benchmark::State& state) {
                                         expand(state, text, expected);
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    for (const std::int32_t side : SIDES) {
        void (*const passes[])(benchmark::State&, std::int32_t) = {fill, convert, copy};
        for (int p = 0; p < 3; ++p)
            benchmark::RegisterBenchmark(pixel_name(PIXEL_PASSES[p], side).c_str(),
                                         [pass = passes[p], side](benchmark::State& state) {
                                             pass(state, side);
                                         })
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
    }
    benchmark::RegisterBenchmark("font/create_delete_used_face", font_create_delete)
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
}

std::string micro_table(const Medians& medians)
{
    std::string table = "| micro-benchmark | median µs | note |\n|---|---|---|\n";
    table += "| expand_codepoint_escapes, 4095 units, no brace | " +
             micros(median_of(medians, "escapes/no_brace_4095")) + " | |\n";
    double previous_time = -1;
    int previous_count = 0;
    for (const int count : ESCAPE_COUNTS) {
        const double time = median_of(medians, escape_name(count));
        char note[64] = "";
        if (time > 0 && previous_time > 0 && previous_count > 1)
            std::snprintf(note, sizeof note, "+%.3f µs per escape over %d escapes",
                          (time - previous_time) / (count - previous_count), previous_count);
        previous_time = time;
        previous_count = count;
        table += "| expand_codepoint_escapes, 4095 units, " + std::to_string(count) +
                 (count == 1 ? " escape | " : " escapes | ") + micros(time) + " | " + note +
                 " |\n";
    }
    for (const std::int32_t side : SIDES) {
        const double megapixels = double(side) * side / (1024.0 * 1024.0);
        const double copy_time = median_of(medians, pixel_name("memcpy", side));
        for (const char* pass : PIXEL_PASSES) {
            const double time = median_of(medians, pixel_name(pass, side));
            char note[64] = "";
            if (time > 0 && copy_time > 0)
                std::snprintf(note, sizeof note, "%.0f µs per Mpx, %.2f× memcpy",
                              time / megapixels, time / copy_time);
            table += "| " + std::string(pass) + ", " + std::to_string(side) + "×" +
                     std::to_string(side) + " px | " + micros(time) + " | " + note + " |\n";
        }
    }
    table += "| CreateFontW + DeleteObject, face already used | " +
             micros(median_of(medians, "font/create_delete_used_face")) + " | |\n";
    return table;
}
