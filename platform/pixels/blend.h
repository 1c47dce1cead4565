// How Windows' greyscale smoothing mixes the text colour into a pixel: 16
// coverage levels, each channel moved towards its text value along a table.
#pragma once

#include "platform/platform.h"

#include <cstdint>

constexpr int COVERAGE_LEVELS = 16;

// FreeType's 8-bit coverage as a level 0..16; levels 0 and 1 leave the pixel alone.
constexpr int coverage_level(int coverage)
{
    return (coverage * 17) >> 8;
}

// The exact rule, integer divisions included: level 2..16, destination d and
// text value t of one channel.
int blend_channel(int level, int destination, int text);

// The same rule with the divisions by a per-colour constant done as
// multiplications, prepared once per drawing call.
struct TextBlend {
    // Blue, green, red: the byte order of a pixel.
    int text[3];
    int towards_down[3][COVERAGE_LEVELS + 1];
    int towards_up[3][COVERAGE_LEVELS + 1];
    std::uint64_t down_reciprocal[3];
    std::uint64_t up_reciprocal[3];
};

// color is a COLORREF, 0x00BBGGRR.
void prepare_blend(TextBlend* blend, COLORREF color);

constexpr int RECIPROCAL_SHIFT = 40;

inline int blend_prepared(const TextBlend& blend, int channel, int level, int d)
{
    const int t = blend.text[channel];
    if (d > t) {
        const std::uint64_t product =
            static_cast<std::uint64_t>((d - t) * blend.towards_up[channel][level]);
        return t + static_cast<int>((product * blend.up_reciprocal[channel]) >> RECIPROCAL_SHIFT);
    }
    if (d < t) {
        const std::uint64_t product =
            static_cast<std::uint64_t>((t - d) * blend.towards_down[channel][level]);
        return t - static_cast<int>((product * blend.down_reciprocal[channel]) >>
                                    RECIPROCAL_SHIFT);
    }
    return d;
}

// Blends one BGRx pixel at a level of 2..16; the fourth byte becomes 0, as
// Windows leaves it in every pixel it draws.
inline void blend_pixel(const TextBlend& blend, int level, std::uint8_t* pixel)
{
    pixel[0] = static_cast<std::uint8_t>(blend_prepared(blend, 0, level, pixel[0]));
    pixel[1] = static_cast<std::uint8_t>(blend_prepared(blend, 1, level, pixel[1]));
    pixel[2] = static_cast<std::uint8_t>(blend_prepared(blend, 2, level, pixel[2]));
    pixel[3] = 0;
}

// The last pixel value blended at each level and its result: text drawn over
// a plain fill meets the same value again and again. Levels 0 and 1 leave the
// value as it is. One per drawing call.
struct BlendMemo {
    std::uint32_t in[COVERAGE_LEVELS + 1];
    std::uint32_t out[COVERAGE_LEVELS + 1];
};

void prepare_memo(BlendMemo* memo, const TextBlend& blend);

// The pixel value (BGRx, little-endian) after blending at a level of 0..16.
inline std::uint32_t blend_value(const TextBlend& blend, BlendMemo& memo, int level,
                                 std::uint32_t value)
{
    if (value == memo.in[level])
        return memo.out[level];
    if (level < 2) {
        memo.in[level] = value;
        memo.out[level] = value;
        return value;
    }
    std::uint8_t pixel[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value >> 16), 0};
    blend_pixel(blend, level, pixel);
    const std::uint32_t out = pixel[0] | (std::uint32_t{pixel[1]} << 8) |
                              (std::uint32_t{pixel[2]} << 16);
    memo.in[level] = value;
    memo.out[level] = out;
    return out;
}

// Most pixels under a run of text hold one value, the fill below it: for that
// value the result of every 8-bit coverage, found with one load.
struct PlainBlend {
    bool ready;
    std::uint32_t value;
    std::uint32_t by_coverage[256];
    // The same by level, one table per byte of a pixel, for a 16-entry byte
    // shuffle: entry 0 is levels 0 and 1 (the value), entry i level i + 1.
    alignas(16) std::uint8_t byte_by_step[4][COVERAGE_LEVELS];
};

// What drawing in one text colour starts from.
struct TextInk {
    bool ready;
    COLORREF color;
    TextBlend blend;
    BlendMemo memo;   // as prepare_memo leaves it
    PlainBlend plain; // for the last plain value asked for
};

// The ink of the last colour asked for is kept, one per thread: a host draws
// in the same colour call after call.
TextInk& ink_for(COLORREF color);

// ink.plain, prepared again only for another value.
const PlainBlend& plain_for(TextInk& ink, std::uint32_t value);
