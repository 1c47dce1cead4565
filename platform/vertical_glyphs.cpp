// Turned glyphs are our own renders, kept in the thread's glyph store beside
// the synthetic styles, or rendered where they can be seen at sizes too large
// to keep.
#include "platform/vertical_glyphs.h"

#include "platform/cache_stats.h"
#include "platform/font_metrics.h"
#include "platform/glyph_outline.h"
#include "platform/glyph_store.h"

#include FT_OUTLINE_H

#include <algorithm>

namespace {

// Beside the mode and synthetic style bits of glyph_image's own renders.
constexpr unsigned TURNED_VARIANT = 8;

unsigned turned_variant(const FaceChoice& face, GlyphMode mode)
{
    return TURNED_VARIANT | (mode == GlyphMode::mono ? 1u : 0u) |
           (face.synthetic_bold ? 2u : 0u) | (face.synthetic_italic ? 4u : 0u);
}

long pixels_down(FT_Pos v)
{
    return static_cast<long>(v >> 6);
}

long pixels_up(FT_Pos v)
{
    return static_cast<long>((v + 63) >> 6);
}

struct TurnedSlot {
    FT_GlyphSlot slot;
    int advance;
    // The glyph's hinted box turned with it, relative to the pen, y down:
    // ink beyond it is cut off, as Windows cuts a glyph to its metrics.
    GlyphArea box;
};

// The styled outline turned about the origin, (x, y) -> (-y, x), then moved
// so that the top of its vertical origin is at the pen and the bottom of its
// em square at the typographic descent below the baseline. The advance is
// the vertical one.
bool turned_slot(const FaceChoice& face, FT_UInt glyph, int ppem, GlyphMode mode,
                 TurnedSlot* turned)
{
    // The vertical layout's hinted metrics, whose box is grid-fitted otherwise.
    FT_GlyphSlot slot =
        load_styled_outline(face, glyph, ppem, mode, true, FT_LOAD_VERTICAL_LAYOUT);
    if (!slot)
        return false;
    const FT_Glyph_Metrics& m = slot->metrics;
    const FaceTables& tables = face.source->tables;
    const FT_Pos dx = m.horiBearingY + m.vertBearingY;
    const FT_Pos dy = -static_cast<FT_Pos>(scale_font_units(tables, ppem, -tables.typo_descender)) * 64;
    FT_Matrix turn = {0, -0x10000, 0x10000, 0};
    FT_Outline_Transform(&slot->outline, &turn);
    FT_Outline_Translate(&slot->outline, dx, dy);
    turned->slot = slot;
    turned->advance = static_cast<int>(m.vertAdvance >> 6);
    // x' = dx - y over the glyph's rows, y' = dy + x over its columns.
    turned->box = {static_cast<int>(pixels_down(dx - m.horiBearingY)),
                   static_cast<int>(-pixels_up(dy + m.horiBearingX + m.width)),
                   static_cast<int>(pixels_up(dx - (m.horiBearingY - m.height))),
                   static_cast<int>(-pixels_down(dy + m.horiBearingX))};
    return true;
}

GlyphArea intersect(const GlyphArea& a, const GlyphArea& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
            std::min(a.y1, b.y1)};
}

} // namespace

bool turned_glyph_image(const FaceChoice& face, FT_UInt glyph, int ppem, GlyphMode mode,
                        const GlyphArea* area, GlyphImage* image,
                        std::vector<std::uint8_t>* scratch)
{
    const bool kept = ppem <= CACHED_PPEM_MAX;
    const StoredGlyphKey key{face.source, glyph, ppem, turned_variant(face, mode)};
    if (kept) {
        if (const StoredGlyph* stored = find_stored_glyph(key)) {
            *image = GlyphImage{stored->pixels.empty() ? nullptr : stored->pixels.data(),
                                stored->pitch, stored->width, stored->rows, stored->left,
                                stored->top, stored->mono, stored->advance};
            return true;
        }
    }
    TurnedSlot turned{};
    if (!turned_slot(face, glyph, ppem, mode, &turned))
        return false;
    if (!kept && !area) {
        *image = GlyphImage{};
        image->advance = turned.advance;
        return true;
    }
    ++cache_stats.own_renders;
    const GlyphArea visible = kept ? turned.box : intersect(turned.box, *area);
    if (!render_outline_area(turned.slot, mode, visible, scratch, image))
        return false;
    image->advance = turned.advance;
    if (!kept)
        return true;
    StoredGlyph copy{};
    copy.pitch = image->pitch;
    copy.width = image->width;
    copy.rows = image->rows;
    copy.left = image->left;
    copy.top = image->top;
    copy.mono = image->mono;
    copy.advance = image->advance;
    if (image->buffer)
        copy.pixels.assign(image->buffer,
                           image->buffer + static_cast<std::size_t>(copy.pitch) * copy.rows);
    const StoredGlyph* stored = store_glyph(key, std::move(copy));
    if (!stored)
        return false;
    *image = GlyphImage{stored->pixels.empty() ? nullptr : stored->pixels.data(),
                        stored->pitch, stored->width, stored->rows, stored->left,
                        stored->top, stored->mono, stored->advance};
    return true;
}
