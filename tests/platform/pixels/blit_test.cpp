// Glyph rows blended into a bitmap: both ways of storing pixels on the plain
// value, and copies of the pixels a glyph keeps blended, agree with the blend
// rule, coverage by coverage.
#include "platform/pixels/blit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The rule itself, one pixel: levels 0 and 1 leave it, others blend each
// channel and clear the fourth byte.
std::uint32_t expected_pixel(std::uint32_t pixel, int coverage, COLORREF color)
{
    const int level = coverage_level(coverage);
    if (level < 2)
        return pixel;
    const int text[3] = {static_cast<int>((color >> 16) & 0xFF),
                         static_cast<int>((color >> 8) & 0xFF), static_cast<int>(color & 0xFF)};
    std::uint32_t blended = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const int d = static_cast<int>((pixel >> (8 * channel)) & 0xFF);
        blended |= static_cast<std::uint32_t>(blend_channel(level, d, text[channel]))
                   << (8 * channel);
    }
    return blended;
}

struct BlitCase {
    const char* name;
    COLORREF color;
    std::uint32_t fill;
    int glyph_width; // rows of whole eight-pixel blocks or not, and narrower
};

const BlitCase blit_cases[] = {
    {"black_on_white", 0x000000, 0xFFFFFFFF, 32},
    {"colour_on_black", 0x336699, 0xFF000000, 29},
    {"grey_on_colour", 0x808080, 0xFF204060, 13},
    {"narrow", 0x336699, 0xFF000000, 6},
    {"three_wide", 0x000000, 0xFFFFFFFF, 3}, // a buffer smaller than a row of eight
};

// Where the glyph lies: with room around each row, flush with the bitmap's
// right or left edge or both, or cut by the clip box. A row's last pixels
// may be blended in a block of eight that reaches into the room beside it,
// outside the clip or inside it as in a drawing, where the clip is the bitmap.
struct Placement {
    const char* name;
    int left_margin;  // bitmap columns left of the glyph; negative: glyph columns left of it
    int right_margin; // bitmap columns right of the glyph
    int clip_past;    // clip columns past the glyph; negative: glyph columns cut off
};

const Placement placements[] = {
    {"room after", 5, 13, 0},        {"at right edge", 5, 0, 0},
    {"clipped", 5, 13, -3},          {"at left edge", 0, 13, 0},
    {"at both edges", 0, 0, 0},      {"little room", 2, 1, 0},
    {"room in the clip", 5, 13, 13}, {"little room in the clip", 2, 3, 3},
    {"cut on the left", -3, 13, 13}};

// Whether the glyph keeps its pixels blended over the plain value, and what
// they were made for before this blit.
enum class Kept { none, fresh, made_before, other_colour, other_fill };

// The glyph drawn on a plain bitmap of its own, in color over fill.
void blit_elsewhere(const GlyphImage& glyph, COLORREF color, std::uint32_t fill)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(glyph.width) * glyph.rows, fill);
    const BitmapRecord bitmap{new_header(ObjectKind::bitmap), glyph.width, glyph.rows, true,
                              reinterpret_cast<std::uint8_t*>(pixels.data()), false, 0, 0, 0};
    TextInk& ink = ink_for(color);
    BlendMemo memo = ink.memo;
    blit_glyph(bitmap, {0, 0, glyph.width, glyph.rows}, ink.blend, memo, plain_for(ink, fill),
               glyph, 0, 0);
}

class Blit : public testing::TestWithParam<BlitCase> {};

// The glyph holds each coverage 0..255 once, then 200, and its last row a
// block without coverage. Some pixels under it and beside it are off the
// plain value.
TEST_P(Blit, EveryCoverageOnAndOffThePlainValue)
{
    const BlitCase& c = GetParam();
    const int glyph_width = c.glyph_width;
    const int glyph_rows = (256 + glyph_width - 1) / glyph_width + 1;
    const int height = glyph_rows + 2;
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(glyph_width) * glyph_rows, 200);
    for (int i = 0; i < 256; ++i)
        coverage[i] = static_cast<std::uint8_t>(i * 97); // 97 is odd: every value once
    for (int x = 0; x < 8 && x < glyph_width; ++x)
        coverage[(glyph_rows - 1) * glyph_width + x] = 0;
    for (const Placement& placement : placements)
    for (PlainStores stores : {PlainStores::loads, PlainStores::shuffles, PlainStores::wide})
    for (Kept kept : {Kept::none, Kept::fresh, Kept::made_before, Kept::other_colour,
                      Kept::other_fill}) {
        if (!plain_stores_available(stores))
            continue;
        SCOPED_TRACE(testing::Message() << (stores == PlainStores::loads      ? "loads"
                                            : stores == PlainStores::shuffles ? "shuffles"
                                                                              : "wide")
                                        << ", " << placement.name << ", kept "
                                        << static_cast<int>(kept));
        GlyphImage glyph{coverage.data(), glyph_width, glyph_width, glyph_rows, 0, 0, false, 0};
        BlendedGlyph blended;
        if (kept != Kept::none)
            glyph.blended = &blended;
        if (kept == Kept::made_before || kept == Kept::other_fill)
            blit_elsewhere(glyph, c.color, kept == Kept::made_before ? c.fill : c.fill ^ 0x010101);
        if (kept == Kept::other_colour)
            blit_elsewhere(glyph, c.color ^ 0x010101, c.fill);
        const int x0 = placement.left_margin;
        const int width = x0 + glyph_width + placement.right_margin;
        const int clip_x1 = x0 + glyph_width + placement.clip_past;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, c.fill);
        for (std::size_t i = 0; i < pixels.size(); i += 37)
            pixels[i] = 0x00123456u + static_cast<std::uint32_t>(i);
        // Off the plain value just past the clip in every third row, and just
        // past the glyph in others.
        for (int y = 0; y < height; y += 3)
            for (int x = clip_x1; x < width && x < clip_x1 + 3; ++x)
                pixels[y * width + x] = 0x00654321u + static_cast<std::uint32_t>(x);
        for (int y = 2; y < height; y += 3)
            for (int x = x0 + glyph_width; x < width && x < x0 + glyph_width + 2; ++x)
                pixels[y * width + x] = 0x00543210u + static_cast<std::uint32_t>(x);
        // And just before it in others.
        for (int y = 1; y < height; y += 3)
            for (int x = x0 - 2; x < x0; ++x)
                if (x >= 0)
                    pixels[y * width + x] = 0x00765432u + static_cast<std::uint32_t>(x);
        const std::vector<std::uint32_t> before = pixels;
        const BitmapRecord bitmap{new_header(ObjectKind::bitmap), width, height, true,
                                  reinterpret_cast<std::uint8_t*>(pixels.data()), false, 0, 0, 0};
        TextInk& ink = ink_for(c.color);
        BlendMemo memo = ink.memo;
        const PlainBlend& plain = plain_for(ink, c.fill);
        blit_glyph_using(stores, bitmap, {0, 0, clip_x1, height}, ink.blend, memo, plain, glyph,
                         x0, 1);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int gx = x - x0;
                const int gy = y - 1;
                const bool under = gx >= 0 && gx < glyph_width && gy >= 0 && gy < glyph_rows &&
                                   x < clip_x1;
                const std::uint32_t old = before[y * width + x];
                const std::uint32_t want =
                    under ? expected_pixel(old, coverage[gy * glyph_width + gx], c.color) : old;
                ASSERT_EQ(pixels[y * width + x], want) << "x " << x << " y " << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Glyphs, Blit, testing::ValuesIn(blit_cases),
                         [](const testing::TestParamInfo<BlitCase>& info) {
                             return info.param.name;
                         });

} // namespace
