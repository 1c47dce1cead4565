// GetTextExtentExPointW: cumulative extents per UTF-16 unit from hinted
// advances, no kerning, and the cell height.
#include "platform/gdi_objects.h"

#include "platform/run_glyphs.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace {

BOOL fail(int count, INT* extents, SIZE* size)
{
    // No size that was not measured reaches the caller.
    if (extents)
        for (int i = 0; i < count; ++i)
            extents[i] = 0;
    if (size)
        *size = {0, 0};
    return FALSE;
}

BOOL measure(DcRecord* dc, LPCWSTR text, int count, int max_extent, INT* fit, INT* extents,
             SIZE* size)
{
    const FontRecord* font = selected_font(dc);
    if (!font)
        return fail(count, extents, size);
    std::vector<std::uint8_t> scratch;
    std::int64_t total = 0;
    int fitted = 0;
    const FaceChoice* previous = nullptr;
    for (int i = 0; i < count;) {
        const CharGlyph c = resolve_char(*font, text, count, i, &previous);
        int advance = 0;
        if (c.face) {
            GlyphImage image;
            GlyphHold hold;
            if (glyph_image(*c.face, c.glyph, font->ppem, GlyphMode::grey, nullptr, &image,
                            &hold, &scratch))
                advance = char_advance(*font, *c.face, image.advance);
        }
        for (int u = 0; u < c.units; ++u) {
            if (u == c.advance_unit)
                total += advance;
            if (total > INT_MAX || total < INT_MIN)
                return fail(count, extents, size);
            if (extents)
                extents[i + u] = static_cast<INT>(total);
            if (fitted == i + u && total <= max_extent)
                ++fitted;
        }
        i += c.units;
    }
    if (fit)
        *fit = fitted;
    *size = {static_cast<LONG>(total), count > 0 ? cell_height(*font) : 0};
    return TRUE;
}

} // namespace

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int max_extent, INT* fit,
                           INT* extents, SIZE* size)
{
    DcRecord* record = dc_record(dc);
    if (!record || count < 0 || !size || (count > 0 && !text))
        return fail(count < 0 ? 0 : count, extents, size);
    try {
        return measure(record, text, count, max_extent, fit, extents, size);
    } catch (...) {
        // Out of memory in a cache: nothing may unwind into the caller.
        return fail(count, extents, size);
    }
}
