#include "platform/runs/run_glyphs.h"

#include "platform/faces/faces.h"
#include "platform/fonts/fonts.h"
#include "platform/glyphs/glyphs.h"
#include "platform/runs/text_units.h"
#include "platform/vertical/vertical.h"

CharGlyph resolve_char(const FontRecord& font, const WCHAR* text, int n, int i,
                       const FaceChoice** previous_face)
{
    const TextChar c = read_char(text, n, i);
    if (is_variation_selector(c.code_point)) {
        // A selector no sequence used: drawn by the face before it if that
        // face maps it, otherwise invisible, as Windows' script processing
        // treats it.
        const FaceChoice* face = *previous_face ? *previous_face : font.face;
        const FT_UInt glyph = lookup_glyph_index(face->source, c.code_point);
        return {glyph ? face : nullptr, glyph, c.units, c.units - 1, false};
    }
    const FaceChoice* face = font.face;
    FT_UInt glyph = lookup_glyph_index(face->source, c.code_point);
    if (!glyph && !is_control(c.code_point)) {
        const FaceChoice* fallback =
            fallback_face(c.code_point, font.bold, font.italic, asks_for_emoji(c));
        const FT_UInt fallback_glyph =
            fallback ? lookup_glyph_index(fallback->source, c.code_point) : 0;
        if (fallback_glyph) {
            face = fallback;
            glyph = fallback_glyph;
        }
    }
    // Without a fallback, glyph 0 is the font's own .notdef box.
    *previous_face = face;
    int units = c.units;
    if (c.selector && glyph) {
        FT_Face ft = lookup_face(face->source);
        const FT_UInt variant =
            ft ? FT_Face_GetCharVariantIndex(ft, c.code_point, c.selector) : 0;
        if (variant) {
            glyph = variant;
            units += c.selector_units;
        }
    }
    bool turned = false;
    if (font.vertical && face->source->tables.scalable && glyph) {
        const FT_UInt form = vertical_form(face->source, glyph);
        turned = form != glyph || turns_without_vertical_form(c.code_point);
        glyph = form;
    }
    return {face, glyph, units, c.units - 1, turned};
}

bool char_image(const FontRecord& font, const CharGlyph& c, GlyphMode mode,
                const GlyphArea* area, GlyphImage* image,
                std::vector<std::uint8_t>* scratch)
{
    if (c.turned)
        return turned_glyph_image(*c.face, c.glyph, font.ppem, mode, area, image, scratch);
    return glyph_image(*c.face, c.glyph, font.ppem, mode, area, image, scratch);
}

int char_advance(const FontRecord& font, const FaceChoice& face, int glyph_advance)
{
    const FaceTables& tables = face.source->tables;
    int advance = glyph_advance;
    if (tables.fixed_pitch && tables.scalable &&
        advance > scale_font_units(tables, font.ppem, tables.average_width))
        advance = full_width_advance(tables, font.ppem);
    if (face.synthetic_bold && tables.scalable)
        ++advance;
    return advance;
}
