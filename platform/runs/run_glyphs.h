// The glyphs of a run as measuring and drawing both see them: one per
// character, from the font's face, a variation sequence, or a fallback face.
#pragma once

#include "platform/base/base.h"
#include "platform/glyphs/glyphs.h"

struct CharGlyph {
    // Null when the character draws nothing and advances 0 (a variation
    // selector no face has).
    const FaceChoice* face;
    FT_UInt glyph;
    // UTF-16 units the character covers, a variation selector it used included.
    int units;
    // The unit that carries the advance: the last of the character itself
    // (the low surrogate of a pair). The others, and a used selector, carry 0,
    // so the cumulative extent after the whole character is right.
    int advance_unit;
    // Drawn turned, in its vertical form, by a vertical font.
    bool turned;
};

// The character starting at unit i < n. previous_face is the face of the
// last character before it (null at the start) and is updated.
CharGlyph resolve_char(const FontRecord& font, const WCHAR* text, int n, int i,
                       const FaceChoice** previous_face);

// The character's image at the font's size: glyph_image, or the turned
// glyph of a vertical font.
bool char_image(const FontRecord& font, const CharGlyph& c, GlyphMode mode,
                const GlyphArea* area, GlyphImage* image,
                std::vector<std::uint8_t>* scratch);

// A glyph's advance under the font's rules: full-width glyphs of fixed-pitch
// faces advance twice the average width, synthetic bold one pixel more.
int char_advance(const FontRecord& font, const FaceChoice& face, int glyph_advance);
