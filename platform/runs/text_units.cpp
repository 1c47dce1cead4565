#include "platform/runs/text_units.h"

namespace {

constexpr std::uint32_t EMOJI_SELECTOR = 0xFE0F;

std::uint32_t unit_at(const WCHAR* text, int i)
{
    // Windows' WCHAR has 16 bits.
    return static_cast<std::uint32_t>(text[i]) & 0xFFFF;
}

bool is_high_surrogate(std::uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(std::uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// One code point from the units at i: a pair when it is one.
std::uint32_t code_point_at(const WCHAR* text, int n, int i, int* units)
{
    const std::uint32_t unit = unit_at(text, i);
    if (is_high_surrogate(unit) && i + 1 < n) {
        const std::uint32_t low = unit_at(text, i + 1);
        if (is_low_surrogate(low)) {
            *units = 2;
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    *units = 1;
    return unit;
}

struct Range {
    std::uint32_t first;
    std::uint32_t last;
};

// Blocks whose characters are, nearly all, emoji by default.
constexpr Range emoji_ranges[] = {
    {0x1F1E6, 0x1F1FF}, // regional indicators
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

} // namespace

bool is_variation_selector(std::uint32_t code_point)
{
    return (code_point >= 0xFE00 && code_point <= 0xFE0F) ||
           (code_point >= 0xE0100 && code_point <= 0xE01EF);
}

bool is_control(std::uint32_t code_point)
{
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

bool prefers_emoji(std::uint32_t code_point)
{
    for (const Range& range : emoji_ranges)
        if (code_point >= range.first && code_point <= range.last)
            return true;
    return false;
}

TextChar read_char(const WCHAR* text, int n, int i)
{
    TextChar c{};
    c.code_point = code_point_at(text, n, i, &c.units);
    const int next = i + c.units;
    if (next < n && !is_variation_selector(c.code_point)) {
        int units = 0;
        const std::uint32_t selector = code_point_at(text, n, next, &units);
        if (is_variation_selector(selector)) {
            c.selector = selector;
            c.selector_units = units;
        }
    }
    return c;
}

bool asks_for_emoji(const TextChar& c)
{
    return c.selector == EMOJI_SELECTOR || prefers_emoji(c.code_point);
}
