// ExtTextOutW: the run drawn into the selected bitmap, each glyph at the pen
// and clipped to the bitmap and to the rows of the character cell, then the
// underline and strike-out across the whole run.
#include "platform/front/font_create.h"
#include "platform/glyphs/glyphs.h"

#include "platform/pixels/pixels.h"
#include "platform/runs/runs.h"
#include "platform/shaping/shaping.h"

#include <algorithm>
#include <climits>
#include <new>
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

// A run with right-to-left or joining characters, shaped: its glyphs and
// their pens relative to the run's start. False: the plain path lays it out.
bool shaped_layout(const Run& run, ShapedRun* shaped, GlyphPens* pens,
                   std::vector<std::uint8_t>* scratch)
{
    if (!run_needs_shaping(run.text, run.count) ||
        !shape_run(run.font, run.text, run.count, shaped))
        return false;
    std::vector<int> own;
    drawn_advances(run.font, *shaped, &own, scratch);
    place_shaped(*shaped, own, run.advances, pens);
    return true;
}

// Where the pen ends without drawing, for the opaque background.
std::int64_t run_end(const Run& run, std::int64_t pen, std::vector<std::uint8_t>* scratch)
{
    ShapedRun shaped;
    GlyphPens pens;
    if (shaped_layout(run, &shaped, &pens, scratch))
        return pen + pens.end;
    const FaceChoice* previous = nullptr;
    for (int i = 0; i < run.count;) {
        const CharGlyph c = resolve_char(run.font, run.text, run.count, i, &previous);
        int own = 0;
        if (c.face && !run.advances) {
            GlyphImage image;
            const GlyphMode mode = glyph_mode(*c.face, run.font.ppem);
            if (char_image(run.font, c, mode, nullptr, &image, scratch))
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

// What every glyph of one call is drawn into.
struct GlyphTarget {
    const BitmapRecord& bitmap;
    const PixelBox& clip;
    const TextBlend& blend;
    BlendMemo& memo;
    const PlainBlend& plain;
    const FontRecord& font;
    std::int64_t baseline;
    std::vector<std::uint8_t>* scratch;
};

// The glyph with its pen at pen; false when it has no image. image keeps the
// metrics, its buffer is not to be used after.
bool draw_glyph(const GlyphTarget& target, const CharGlyph& c, GlyphMode mode, std::int64_t pen,
                GlyphImage* image)
{
    const PixelBox& clip = target.clip;
    const GlyphArea area = {clamp_int(clip.x0 - pen), clamp_int(clip.y0 - target.baseline),
                            clamp_int(clip.x1 - pen), clamp_int(clip.y1 - target.baseline)};
    if (!char_image(target.font, c, mode, &area, image, target.scratch))
        return false;
    blit_glyph(target.bitmap, clip, target.blend, target.memo, target.plain, *image,
               pen + image->left, target.baseline - image->top);
    return true;
}

// Sizes rendered only where they can be seen give images that depend on the
// clip, whichever face draws them.
bool ink_follows_clip(const FontRecord& font)
{
    return font.ppem > CACHED_PPEM_MAX;
}

// The columns a drawn glyph's ink can reach, kept for the next call of the
// same run.
PlacedChar with_ink(const FontRecord& font, PlacedChar placed, const GlyphImage& image)
{
    if (ink_follows_clip(font))
        return unbounded_ink(placed);
    if (image.buffer) {
        placed.ink_x0 = placed.pen + image.left;
        placed.ink_x1 = placed.ink_x0 + image.width;
    }
    return placed;
}

// A shaped run's glyphs, drawn and placed as draw_walking does characters.
std::int64_t draw_shaped(const GlyphTarget& target, const Run& run, std::int64_t x,
                         RunPlacement& placement, const ShapedRun& shaped,
                         const GlyphPens& pens)
{
    bool placing = begin_placement(placement, run.font, run.text, run.count, run.advances);
    for (std::size_t g = 0; g < shaped.glyphs.size(); ++g) {
        const CharGlyph c{shaped.glyphs[g].face, shaped.glyphs[g].glyph, 1, 0, false};
        const std::int64_t pen = x + pens.pens[g];
        PlacedChar placed =
            no_ink({c.face, c.glyph, glyph_mode(*c.face, run.font.ppem), false, pen - x, 0, 0});
        GlyphImage image;
        if (draw_glyph(target, c, placed.mode, pen, &image))
            placed = with_ink(run.font, placed, image);
        placing = placing && place_char(placement, placed);
    }
    if (placing)
        finish_placement(placement, pens.end);
    return x + pens.end;
}

// Every character resolved, drawn where it reaches the clip and placed for
// the next call of the same run. Gives the pen after the run.
std::int64_t draw_walking(const GlyphTarget& target, const Run& run, std::int64_t x,
                          RunPlacement& placement)
{
    ShapedRun shaped;
    GlyphPens pens;
    if (shaped_layout(run, &shaped, &pens, target.scratch))
        return draw_shaped(target, run, x, placement, shaped, pens);
    bool placing = run.count > 0 &&
                   begin_placement(placement, run.font, run.text, run.count, run.advances);
    std::int64_t pen = x;
    const FaceChoice* previous = nullptr;
    for (int i = 0; i < run.count;) {
        const CharGlyph c = resolve_char(run.font, run.text, run.count, i, &previous);
        PlacedChar placed = no_ink({c.face, c.glyph, GlyphMode::grey, c.turned, pen - x, 0, 0});
        int own = 0;
        if (c.face) {
            placed.mode = glyph_mode(*c.face, run.font.ppem);
            GlyphImage image;
            if (draw_glyph(target, c, placed.mode, pen, &image)) {
                own = char_advance(run.font, *c.face, image.advance);
                placed = with_ink(run.font, placed, image);
            }
        }
        placing = placing && place_char(placement, placed);
        pen = advance_pen(run, c, i, pen, own);
        i += c.units;
    }
    if (placing)
        finish_placement(placement, pen - x);
    return pen;
}

// The same run again: only the characters whose ink reaches the clip.
std::int64_t draw_placed(const GlyphTarget& target, std::int64_t x,
                         const RunPlacement& placement)
{
    const std::int64_t x0 = target.clip.x0 - x;
    const std::int64_t x1 = target.clip.x1 - x;
    const CharRange range = chars_reaching(placement, x0, x1);
    for (std::size_t i = range.first; i < range.last; ++i) {
        const PlacedChar& c = placement.chars[i];
        if (!c.face || c.ink_x1 <= x0 || c.ink_x0 >= x1)
            continue;
        const CharGlyph glyph{c.face, c.glyph, 0, 0, c.turned};
        GlyphImage image;
        draw_glyph(target, glyph, c.mode, x + c.pen, &image);
    }
    return x + placement.end_pen;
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

    const GlyphTarget target{bitmap, clip, blend, memo, plain, *font,
                             std::int64_t{y} + font->ascent, &scratch};
    RunPlacement& placement = last_placement();
    const std::int64_t end = count > 0 && same_placement(placement, *font, text, count, advances)
                                 ? draw_placed(target, x, placement)
                                 : draw_walking(target, run, x, placement);
    draw_lines(bitmap, clip, *font, blend, x, end, y);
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
    const FacesInUse faces;
    try {
        return draw(record, x, y, text, static_cast<int>(count), advances);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

BOOL platform_draws_alike_in_pieces(HDC dc)
{
    DcRecord* record = dc_record(dc);
    const FacesInUse faces;
    const FontRecord* font = record ? selected_font(record) : nullptr;
    return font && !ink_follows_clip(*font);
}
