#include "platform/blit.h"

#include <algorithm>

namespace {

std::uint8_t* row_pixels(const BitmapRecord& bitmap, std::int64_t y)
{
    const std::int64_t row = bitmap.top_down ? y : bitmap.height - 1 - y;
    return bitmap.bits + row * bitmap.width * 4;
}

PixelBox intersect(const PixelBox& a, const PixelBox& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
            std::min(a.y1, b.y1)};
}

} // namespace

void blit_glyph(const BitmapRecord& bitmap, const PixelBox& clip, const TextBlend& blend,
                const GlyphImage& glyph, std::int64_t x, std::int64_t y)
{
    if (!glyph.buffer)
        return;
    const PixelBox box = intersect(clip, {x, y, x + glyph.width, y + glyph.rows});
    for (std::int64_t py = box.y0; py < box.y1; ++py) {
        const std::uint8_t* source = glyph.buffer + (py - y) * glyph.pitch;
        std::uint8_t* pixel = row_pixels(bitmap, py) + box.x0 * 4;
        if (glyph.mono) {
            for (std::int64_t px = box.x0; px < box.x1; ++px, pixel += 4) {
                const std::int64_t gx = px - x;
                if (source[gx >> 3] & (0x80 >> (gx & 7)))
                    blend_pixel(blend, COVERAGE_LEVELS, pixel);
            }
        } else {
            for (std::int64_t px = box.x0; px < box.x1; ++px, pixel += 4) {
                const int level = coverage_level(source[px - x]);
                if (level >= 2)
                    blend_pixel(blend, level, pixel);
            }
        }
    }
}

void fill_box(const BitmapRecord& bitmap, const PixelBox& clip, const PixelBox& box,
              const int bgr[3])
{
    const PixelBox visible = intersect(clip, box);
    for (std::int64_t py = visible.y0; py < visible.y1; ++py) {
        std::uint8_t* pixel = row_pixels(bitmap, py) + visible.x0 * 4;
        for (std::int64_t px = visible.x0; px < visible.x1; ++px, pixel += 4) {
            pixel[0] = static_cast<std::uint8_t>(bgr[0]);
            pixel[1] = static_cast<std::uint8_t>(bgr[1]);
            pixel[2] = static_cast<std::uint8_t>(bgr[2]);
            pixel[3] = 0;
        }
    }
}
