// Writing into a 32-bit bitmap: glyph coverage blended with the text colour,
// and solid rows for lines and backgrounds, clipped to a box.
#pragma once

#include "platform/pixels/blend.h"
#include "platform/base/base.h"
#include "platform/glyphs/glyphs.h"

#include <cstdint>

// Pixels x0 <= x < x1, y0 <= y < y1, y counted from the top row down.
struct PixelBox {
    std::int64_t x0;
    std::int64_t y0;
    std::int64_t x1;
    std::int64_t y1;
};

// The glyph bitmap's top-left pixel at (x, y).
void blit_glyph(const BitmapRecord& bitmap, const PixelBox& clip, const TextBlend& blend,
                BlendMemo& memo, const PlainBlend& plain, const GlyphImage& glyph,
                std::int64_t x, std::int64_t y);

// How pixels on the plain value get their results: a table load each, byte
// shuffles of eight at a time where the CPU has SSSE3, or the shuffles with
// pixels checked and kept blended rows copied in 256-bit registers where it
// has AVX2 (blit_glyph takes the last it can). All give the same pixels.
enum class PlainStores { loads, shuffles, wide };

bool plain_stores_available(PlainStores stores);

// blit_glyph with the given stores, which must be available.
void blit_glyph_using(PlainStores stores, const BitmapRecord& bitmap, const PixelBox& clip,
                      const TextBlend& blend, BlendMemo& memo, const PlainBlend& plain,
                      const GlyphImage& glyph, std::int64_t x, std::int64_t y);

// The value of the pixel at (x, y), y counted from the top row down.
std::uint32_t pixel_value(const BitmapRecord& bitmap, std::int64_t x, std::int64_t y);

// Sets every pixel of box inside clip to blue, green, red with a 0 fourth byte.
void fill_box(const BitmapRecord& bitmap, const PixelBox& clip, const PixelBox& box,
              const int bgr[3]);
