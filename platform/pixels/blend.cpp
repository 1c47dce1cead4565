#include "platform/pixels/blend.h"

namespace {

// Index 1..16 by level; index 0 is never used.
constexpr int level_table[COVERAGE_LEVELS + 1] = {0,   77,  104, 124, 140, 154, 167, 178, 189,
                                                  199, 208, 217, 225, 233, 240, 248, 255};

// ceil(2^40 / divisor): exact floor division of products below 2^16 by it.
std::uint64_t reciprocal(int divisor)
{
    const std::uint64_t one = std::uint64_t{1} << RECIPROCAL_SHIFT;
    return divisor > 0 ? (one + static_cast<std::uint64_t>(divisor) - 1) / divisor : 0;
}

} // namespace

int blend_channel(int level, int destination, int text)
{
    const int d = destination;
    const int t = text;
    if (level >= COVERAGE_LEVELS)
        return t;
    if (d > t) {
        const int m = t + (255 - t) * level_table[COVERAGE_LEVELS - level] / 255;
        return t + (d - t) * (m - t) / (255 - t);
    }
    if (d < t) {
        const int m = t * level_table[level] / 255;
        return t - (t - d) * (t - m) / t;
    }
    return d;
}

void prepare_blend(TextBlend* blend, COLORREF color)
{
    const int channels[3] = {static_cast<int>((color >> 16) & 0xFF),
                             static_cast<int>((color >> 8) & 0xFF),
                             static_cast<int>(color & 0xFF)};
    for (int c = 0; c < 3; ++c) {
        const int t = channels[c];
        blend->text[c] = t;
        blend->up_reciprocal[c] = reciprocal(255 - t);
        blend->down_reciprocal[c] = reciprocal(t);
        for (int level = 0; level <= COVERAGE_LEVELS; ++level) {
            // Level 16 is the text value itself: no move back towards d.
            if (level < 2 || level == COVERAGE_LEVELS) {
                blend->towards_up[c][level] = 0;
                blend->towards_down[c][level] = 0;
                continue;
            }
            const int up = t + (255 - t) * level_table[COVERAGE_LEVELS - level] / 255;
            const int down = t * level_table[level] / 255;
            blend->towards_up[c][level] = up - t;
            blend->towards_down[c][level] = t - down;
        }
    }
}

void prepare_memo(BlendMemo* memo, const TextBlend& blend)
{
    for (int level = 0; level <= COVERAGE_LEVELS; ++level) {
        std::uint8_t pixel[4] = {0, 0, 0, 0};
        if (level >= 2)
            blend_pixel(blend, level, pixel);
        memo->in[level] = 0;
        memo->out[level] = pixel[0] | (std::uint32_t{pixel[1]} << 8) |
                           (std::uint32_t{pixel[2]} << 16);
    }
}

namespace {

void prepare_plain(PlainBlend* plain, const TextBlend& blend, std::uint32_t value)
{
    BlendMemo memo;
    prepare_memo(&memo, blend);
    std::uint32_t by_level[COVERAGE_LEVELS + 1];
    for (int level = 0; level <= COVERAGE_LEVELS; ++level)
        by_level[level] = blend_value(blend, memo, level, value);
    plain->ready = true;
    plain->value = value;
    for (int coverage = 0; coverage < 256; ++coverage)
        plain->by_coverage[coverage] = by_level[coverage_level(coverage)];
    for (int step = 0; step < COVERAGE_LEVELS; ++step)
        for (int byte = 0; byte < 4; ++byte)
            plain->byte_by_step[byte][step] =
                static_cast<std::uint8_t>(by_level[step + 1] >> (8 * byte));
}

} // namespace

TextInk& ink_for(COLORREF color)
{
    thread_local TextInk ink{};
    if (!ink.ready || ink.color != color) {
        prepare_blend(&ink.blend, color);
        prepare_memo(&ink.memo, ink.blend);
        ink.plain.ready = false;
        ink.color = color;
        ink.ready = true;
    }
    return ink;
}

const PlainBlend& plain_for(TextInk& ink, std::uint32_t value)
{
    if (!ink.plain.ready || ink.plain.value != value)
        prepare_plain(&ink.plain, ink.blend, value);
    return ink.plain;
}
