// Glyphs of a vertical font's turned characters: the outline turned a
// quarter anticlockwise and placed in the horizontal cell.
#pragma once

#include "platform/glyphs/glyphs.h"

// As glyph_image, for a scalable face; the advance is the glyph's own
// horizontal one, before the font's rules.
bool turned_glyph_image(const FaceChoice& face, FT_UInt glyph, int ppem, GlyphMode mode,
                        const GlyphArea* area, GlyphImage* image,
                        std::vector<std::uint8_t>* scratch);
