// ExtTextOutW: the run drawn into the selected bitmap, each glyph at the pen
// and clipped to the bitmap and to the rows of the character cell, then the
// underline and strike-out across the whole run.
#include "platform/gdi_objects.h"

#include "platform/blit.h"
#include "platform/run_glyphs.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// Windows' default background colour, painted in opaque mode.
constexpr int OPAQUE_BACKGROUND[3] = {255, 255, 255};

int clamp_int(std::int64_t v)
{
    constexpr std::int64_t limit = std::int64_t{1} << 30;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

struct Run {
    const FontRecord& font;
    LPCWSTR text;
    int count;
    const INT* advances;
};

// The pen after the character starting at i.
std::int64_t advance_pen(const Run& run, const CharGlyph& c, int i, std::int64_t pen,
                         int own_advance)
{
    if (!run.advances)
        return pen + own_advance;
    for (int u = 0; u < c.units; ++u)
        pen += run.advances[i + u];
    return pen;
}

// Where the pen ends without drawing, for the opaque background.
std::int64_t run_end(const Run& run, std::int64_t pen, std::vector<std::uint8_t>* scratch)
{
    const FaceChoice* previous = nullptr;
    for (int i = 0; i < run.count;) {
        const CharGlyph c = resolve_char(run.font, run.text, run.count, i, &previous);
        int own = 0;
        if (c.face && !run.advances) {
            GlyphImage image;
            GlyphHold hold;
            const GlyphMode mode = glyph_mode(*c.face, run.font.ppem);
            if (char_image(run.font, c, mode, nullptr, &image, &hold, scratch))
                own = char_advance(run.font, *c.face, image.advance);
        }
        pen = advance_pen(run, c, i, pen, own);
        i += c.units;
    }
    return pen;
}

void draw_lines(const BitmapRecord& bitmap, const PixelBox& clip, const FontRecord& font,
                const TextBlend& blend, std::int64_t x0, std::int64_t x1, int y)
{
    const LineRows* lines[2] = {font.underline ? &font.underline_rows : nullptr,
                                font.strike_out ? &font.strike_out_rows : nullptr};
    for (const LineRows* line : lines) {
        if (!line)
            continue;
        const std::int64_t top = std::int64_t{y} + line->top;
        fill_box(bitmap, clip, {std::min(x0, x1), top, std::max(x0, x1), top + line->rows},
                 blend.text);
    }
}

BOOL draw(DcRecord* dc, int x, int y, LPCWSTR text, int count, const INT* advances)
{
    const FontRecord* font = selected_font(dc);
    if (!font)
        return FALSE;
    const BitmapRecord& bitmap = *dc->bitmap;
    if (!bitmap.bits)
        return TRUE;
    // Ink stays within the bitmap and the rows of the cell.
    const PixelBox clip = {0, std::max<std::int64_t>(y, 0), bitmap.width,
                           std::min<std::int64_t>(std::int64_t{y} + cell_height(*font),
                                                  bitmap.height)};
    const Run run{*font, text, count, advances};
    std::vector<std::uint8_t> scratch;
    TextInk& ink = ink_for(dc->text_color);
    const TextBlend& blend = ink.blend;
    BlendMemo memo = ink.memo;
    if (dc->background_mode == OPAQUE_MODE) {
        const std::int64_t end = run_end(run, x, &scratch);
        fill_box(bitmap, clip, {std::min<std::int64_t>(x, end), y, std::max<std::int64_t>(x, end),
                                std::int64_t{y} + cell_height(*font)},
                 OPAQUE_BACKGROUND);
    }

    // The pixel at the clip's corner stands for the fill below the text; any
    // other value is blended as it comes.
    const bool visible = clip.x0 < clip.x1 && clip.y0 < clip.y1;
    const PlainBlend& plain = plain_for(ink, visible ? pixel_value(bitmap, clip.x0, clip.y0) : 0);

    const std::int64_t baseline = std::int64_t{y} + font->ascent;
    std::int64_t pen = x;
    const FaceChoice* previous = nullptr;
    for (int i = 0; i < count;) {
        const CharGlyph c = resolve_char(*font, text, count, i, &previous);
        int own = 0;
        if (c.face) {
            const GlyphMode mode = glyph_mode(*c.face, font->ppem);
            const GlyphArea area = {clamp_int(clip.x0 - pen), clamp_int(clip.y0 - baseline),
                                    clamp_int(clip.x1 - pen), clamp_int(clip.y1 - baseline)};
            GlyphImage image;
            GlyphHold hold;
            if (char_image(*font, c, mode, &area, &image, &hold, &scratch)) {
                blit_glyph(bitmap, clip, blend, memo, plain, image, pen + image.left,
                           baseline - image.top);
                own = char_advance(*font, *c.face, image.advance);
            }
        }
        pen = advance_pen(run, c, i, pen, own);
        i += c.units;
    }
    draw_lines(bitmap, clip, *font, blend, x, pen, y);
    return TRUE;
}

} // namespace

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* clip, LPCWSTR text,
                 UINT count, const INT* advances)
{
    // Clipping and opaque rectangles (the options that use clip) are not
    // provided; asking for them fails rather than drawing something else.
    (void)clip;
    DcRecord* record = dc_record(dc);
    if (!record || options != 0 || count > INT_MAX || (count > 0 && !text))
        return FALSE;
    try {
        return draw(record, x, y, text, static_cast<int>(count), advances);
    } catch (...) {
        return FALSE;
    }
}
