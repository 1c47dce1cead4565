// The test that keeps every other run on the plain path, a block of units at
// a time without branches (the compiler makes vector code of it): one
// comparison a unit, and the ranges only for blocks with a unit above Latin.
#include "platform/shaping/shaping.h"

namespace {

struct UnitRange {
    std::uint32_t first;
    std::uint32_t last;
};

constexpr UnitRange SHAPED_RANGES[] = {
    // Hebrew, Arabic, Syriac, Thaana, NKo, Samaritan, Mandaic, Arabic Extended.
    {0x0590, 0x08FF},
    // Hebrew and Arabic presentation forms.
    {0xFB1D, 0xFEFE},
    // The right-to-left mark; the embeddings and overrides; the isolates.
    {0x200F, 0x200F},
    {0x202A, 0x202E},
    {0x2066, 0x2069},
};

constexpr int BLOCK_UNITS = 64;

std::uint32_t in_range(std::uint32_t unit, const UnitRange& range)
{
    return unit - range.first <= range.last - range.first ? 1u : 0u;
}

std::uint32_t unit_at(const WCHAR* text, int i)
{
    return static_cast<std::uint32_t>(text[i]) & 0xFFFF;
}

// Latin, Greek, Cyrillic and their combining marks: one comparison a unit.
bool all_below_shaped(const WCHAR* text, int start, int end)
{
    std::uint32_t high = 0;
    for (int i = start; i < end; ++i)
        high |= unit_at(text, i) >= SHAPED_RANGES[0].first ? 1u : 0u;
    return !high;
}

bool any_shaped(const WCHAR* text, int start, int end)
{
    std::uint32_t hits = 0;
    for (int i = start; i < end; ++i) {
        const std::uint32_t unit = unit_at(text, i);
        hits |= in_range(unit, SHAPED_RANGES[0]) | in_range(unit, SHAPED_RANGES[1]) |
                in_range(unit, SHAPED_RANGES[2]) | in_range(unit, SHAPED_RANGES[3]) |
                in_range(unit, SHAPED_RANGES[4]);
    }
    return hits;
}

} // namespace

bool run_needs_shaping(const WCHAR* text, int n)
{
    for (int start = 0; start < n; start += BLOCK_UNITS) {
        const int end = n - start < BLOCK_UNITS ? n : start + BLOCK_UNITS;
        if (!all_below_shaped(text, start, end) && any_shaped(text, start, end))
            return true;
    }
    return false;
}
