// Turned glyphs are our own renders, kept in the process's glyph store beside
// the synthetic styles, or rendered where they can be seen at sizes too large
// to keep.
#include "platform/vertical/vertical_glyphs.h"

#include "platform/base/base.h"
#include "platform/faces/faces.h"
#include "platform/glyphs/glyphs.h"

#include FT_OUTLINE_H

#include <algorithm>

namespace {

unsigned turned_variant(const FaceChoice& face, GlyphMode mode)
{
    return VARIANT_TURNED | (mode == GlyphMode::mono ? VARIANT_MONO : 0u) |
           (face.synthetic_bold ? VARIANT_BOLD : 0u) |
           (face.synthetic_italic ? VARIANT_ITALIC : 0u);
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

struct PixelBounds {
    FT_Pos x0;
    FT_Pos y0;
    FT_Pos x1;
    FT_Pos y1;
};

void include(PixelBounds* b, FT_Vector v)
{
    b->x0 = std::min(b->x0, v.x);
    b->y0 = std::min(b->y0, v.y);
    b->x1 = std::max(b->x1, v.x);
    b->y1 = std::max(b->y1, v.y);
}

// The styled outline turned about the origin, (x, y) -> (-y, x), then moved
// so that the top of its vertical origin is at the pen and the bottom of its
// em square at the typographic descent below the baseline. The advance is
// the vertical one.
bool turned_slot(const FaceChoice& face, FT_UInt glyph, int ppem, GlyphMode mode,
                 TurnedSlot* turned)
{
    // The vertical layout's hinted metrics, whose box is grid-fitted otherwise.
    FT_GlyphSlot slot =
        load_styled_outline(face, glyph, ppem, mode, false, FT_LOAD_VERTICAL_LAYOUT);
    if (!slot)
        return false;
    FT_Glyph_Metrics m = slot->metrics;
    const FaceTables& tables = face.source->tables;
    if (face.synthetic_bold) {
        // The emboldened glyph's box is its outline's, and it is centred
        // again in its vertical advance, on whole pixels.
        const FT_Pos strength = static_cast<FT_Pos>(ppem) * 64 / 24;
        FT_Outline_EmboldenXY(&slot->outline, strength, strength);
        FT_BBox cbox;
        FT_Outline_Get_CBox(&slot->outline, &cbox);
        m.width = cbox.xMax - cbox.xMin;
        m.height = cbox.yMax - cbox.yMin;
        m.horiBearingX = cbox.xMin;
        m.horiBearingY = cbox.yMax;
        m.vertBearingY = (m.vertAdvance - m.height) / 2;
    }
    // The box is cut at the font's ascent and descent before the glyph is
    // placed: a glyph reaching above the ascent (an emboldened closing
    // bracket or 、。, the vertical forms of ￣＿) moves by the cut and loses
    // the ink beyond it.
    const FT_Pos ascent =
        static_cast<FT_Pos>(scale_font_units(tables, ppem, tables.win_ascent)) * 64;
    const FT_Pos descent =
        static_cast<FT_Pos>(scale_font_units(tables, ppem, tables.win_descent)) * 64;
    const FT_Pos top = std::min(m.horiBearingY, ascent);
    const FT_Pos bottom = std::max(m.horiBearingY - m.height, -descent);
    m.horiBearingY = top;
    m.height = top - bottom;
    FT_Pos dx = m.horiBearingY + m.vertBearingY;
    const FT_Pos dy =
        -static_cast<FT_Pos>(scale_font_units(tables, ppem, -tables.typo_descender)) * 64;
    FT_Vector corners[4] = {{m.horiBearingX, m.horiBearingY},
                            {m.horiBearingX + m.width, m.horiBearingY},
                            {m.horiBearingX, m.horiBearingY - m.height},
                            {m.horiBearingX + m.width, m.horiBearingY - m.height}};
    if (face.synthetic_italic) {
        // Sheared before the turn, as the upright glyph would be; the move
        // into the cell is sheared with it.
        FT_Matrix shear = {0x10000, 0x4000, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
        for (FT_Vector& c : corners)
            FT_Vector_Transform(&c, &shear);
        dx += dy / 4;
    }
    // The move lands on whole pixels: the bold glyph's centring and the
    // shear of the descent both leave fractions, dropped together.
    dx &= -64;
    FT_Matrix turn = {0, -0x10000, 0x10000, 0};
    FT_Outline_Transform(&slot->outline, &turn);
    FT_Outline_Translate(&slot->outline, dx, dy);
    FT_Vector first = corners[0];
    FT_Vector_Transform(&first, &turn);
    PixelBounds b = {first.x, first.y, first.x, first.y};
    for (FT_Vector c : corners) {
        FT_Vector_Transform(&c, &turn);
        include(&b, c);
    }
    turned->slot = slot;
    turned->advance = static_cast<int>(m.vertAdvance >> 6);
    turned->box = {static_cast<int>(pixels_down(b.x0 + dx)),
                   static_cast<int>(-pixels_up(b.y1 + dy)),
                   static_cast<int>(pixels_up(b.x1 + dx)),
                   static_cast<int>(-pixels_down(b.y0 + dy))};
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
    if (ppem <= CACHED_PPEM_MAX) {
        const StoredGlyphKey key{face.source, glyph, ppem, turned_variant(face, mode)};
        return kept_image(key, image, [&](GlyphImage* fresh) {
            TurnedSlot turned{};
            if (!turned_slot(face, glyph, ppem, mode, &turned))
                return false;
            ++cache_stats.own_renders;
            if (!render_outline_area(turned.slot, mode, turned.box, scratch, fresh))
                return false;
            fresh->advance = turned.advance;
            return true;
        });
    }
    TurnedSlot turned{};
    if (!turned_slot(face, glyph, ppem, mode, &turned))
        return false;
    if (!area) {
        *image = GlyphImage{};
        image->advance = turned.advance;
        return true;
    }
    ++cache_stats.own_renders;
    if (!render_outline_area(turned.slot, mode, intersect(turned.box, *area), scratch, image))
        return false;
    image->advance = turned.advance;
    return true;
}
