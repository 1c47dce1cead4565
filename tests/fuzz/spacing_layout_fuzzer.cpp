// build_unit_spacing and layout_clusters on any units, extents and spacing:
// UBSan traps any overflow, and the results must equal the layout computed
// here in 64 bits straight from its rules.
//
// Input: a spacing and a measured width (each a selector byte and a value),
// then per unit a class byte and its value, then per unit an extent.
#include "render/cluster_layout.h"
#include "tests/fuzz/fuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr int UNITS_MAX = 4096;
constexpr std::int32_t SENTINEL = 0x5A5A5A5A;
constexpr std::int64_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();

constexpr std::int32_t EXTREMES[] = {
    0, 1, -1, 2, -2, INT32_HIGH, INT32_LOW, INT32_HIGH - 1, INT32_LOW + 1,
    INT32_HIGH / 2, INT32_LOW / 2, 65535, -65536,
};

// Mostly small values, which real fonts give, and now and then the extremes.
std::int32_t take_value(FuzzInput& in)
{
    const std::uint8_t selector = take_u8(in);
    switch (selector % 4) {
    case 0:
    case 1:
        return static_cast<std::int8_t>(take_u8(in));
    case 2:
        return EXTREMES[take_u8(in) % (sizeof EXTREMES / sizeof EXTREMES[0])];
    default:
        return take_i32(in);
    }
}

wchar_t take_unit(FuzzInput& in)
{
    const std::uint8_t selector = take_u8(in);
    switch (selector % 8) {
    case 0: return static_cast<wchar_t>(0xFE00 + selector / 8 % 16);      // variation selector
    case 1: return static_cast<wchar_t>(0x200D);                          // zero width joiner
    case 2: return static_cast<wchar_t>(0xD800 + selector / 8 * 31);      // high surrogate
    case 3: return static_cast<wchar_t>(0xDC00 + selector / 8 * 31);      // low surrogate
    case 4: return static_cast<wchar_t>(take_u16(in));                    // any unit
    default: return static_cast<wchar_t>(L'A' + selector / 8);            // ordinary
    }
}

std::int32_t reference_unit_spacing_after(std::uint32_t c, std::int32_t spacing)
{
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xDC00 && c <= 0xDFFF))
        return spacing;
    if (c == 0x200D || (c >= 0xD800 && c <= 0xDBFF))
        return 0;
    return spacing;
}

bool joins_previous(std::uint32_t c)
{
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xDC00 && c <= 0xDFFF) || c == 0x200D;
}

struct ReferenceLayout {
    std::vector<std::int64_t> steps;
    std::int64_t bitmap_width;
    std::int64_t origin_x;
};

ReferenceLayout reference_layout(const std::vector<std::int32_t>& extents,
                                 const std::vector<std::int32_t>& spacing, int n,
                                 std::int32_t measured_width)
{
    ReferenceLayout out{std::vector<std::int64_t>(n), 0, 0};
    std::int64_t pen = 0, start = 0, width = 0, leftmost = 0, rightmost = 0;
    for (int i = 0; i < n; ++i) {
        const std::int64_t previous = i == 0 ? 0 : extents[i - 1];
        const std::int64_t advance = std::int64_t{extents[i]} - previous;
        const std::int64_t step = advance + spacing[i];
        const std::int64_t so_far = width + advance;
        pen += step;
        out.steps[i] = step;
        if (start <= leftmost)
            leftmost = start;
        if (start + so_far >= rightmost)
            rightmost = start + so_far;
        if (spacing[i] != 0)
            start = pen;
        width = spacing[i] != 0 ? 0 : so_far;
    }
    const std::int64_t laid_out = rightmost - leftmost;
    out.bitmap_width = laid_out >= 1 ? laid_out : measured_width;
    out.origin_x = -leftmost;
    return out;
}

bool in_int32(std::int64_t v)
{
    return v >= INT32_LOW && v <= INT32_HIGH;
}

[[noreturn]] void fail(const char* what, long long a, long long b)
{
    std::fprintf(stderr, "spacing layout: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    const std::int32_t spacing = take_value(in);
    const std::int32_t measured_width = take_value(in);
    // Each unit takes at least one byte, so n is capped by what is left: an
    // input does not buy thousands of units it does not describe.
    int n = take_u16(in) % (UNITS_MAX + 1);
    if (static_cast<std::size_t>(n) > in.size)
        n = static_cast<int>(in.size);

    std::vector<wchar_t> text(n);
    for (int i = 0; i < n; ++i)
        text[i] = take_unit(in);
    // Cumulative extents, each step mostly small; a raw value now and then.
    std::vector<std::int32_t> extents(n);
    std::int64_t extent = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t kind = take_u8(in);
        if (kind % 4 == 3)
            extent = take_value(in);
        else
            extent += kind % 4 == 2 ? take_value(in) : take_u8(in) % 64;
        if (!in_int32(extent))
            extent = extent < 0 ? INT32_LOW : INT32_HIGH;
        extents[i] = static_cast<std::int32_t>(extent);
    }

    // One entry past n on each array shows a write beyond it.
    std::vector<std::int32_t> unit_spacing(n + 1, SENTINEL);
    build_unit_spacing(text.data(), n, spacing, unit_spacing.data());
    if (unit_spacing[n] != SENTINEL)
        fail("build_unit_spacing wrote past n", n, unit_spacing[n]);
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<std::uint32_t>(text[i]);
        const auto next = i + 1 < n ? static_cast<std::uint32_t>(text[i + 1]) : 0u;
        const std::int32_t expected =
            i + 1 < n && joins_previous(next) ? 0 : reference_unit_spacing_after(c, spacing);
        if (unit_spacing[i] != expected)
            fail("unit spacing differs", i, unit_spacing[i]);
    }

    std::vector<std::int32_t> unit_advances(n + 1, SENTINEL);
    const ClusterLayout layout = layout_clusters(extents.data(), unit_spacing.data(), n,
                                                 measured_width, unit_advances.data());
    if (unit_advances[n] != SENTINEL)
        fail("layout_clusters wrote past n", n, unit_advances[n]);

    const ReferenceLayout expected =
        reference_layout(extents, unit_spacing, n, measured_width);
    bool expected_fits = in_int32(expected.bitmap_width) && in_int32(expected.origin_x);
    for (int i = 0; i < n; ++i)
        expected_fits = expected_fits && in_int32(expected.steps[i]);
    if (layout.fits != expected_fits)
        fail("fits differs from the reference", layout.fits, expected_fits);

    if (layout.fits) {
        if (layout.origin_x < 0)
            fail("negative origin_x", layout.origin_x, 0);
        if (layout.bitmap_width != expected.bitmap_width)
            fail("bitmap width differs", layout.bitmap_width, expected.bitmap_width);
        if (layout.origin_x != expected.origin_x)
            fail("origin_x differs", layout.origin_x, expected.origin_x);
        for (int i = 0; i < n; ++i)
            if (unit_advances[i] != expected.steps[i])
                fail("advance differs", i, unit_advances[i]);
    } else if (layout.bitmap_width != 0 || layout.origin_x != 0) {
        fail("a layout that does not fit gives width and origin 0", layout.bitmap_width,
             layout.origin_x);
    }
    return 0;
}
