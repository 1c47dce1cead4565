// Glyphs of faces with bitmap strikes only (colour emoji): the nearest strike
// scaled so that its em matches the run's pixel size, its alpha the coverage.
#pragma once

#include "platform/glyphs/glyph_image.h"

bool strike_glyph_image(const FaceChoice& face, FT_UInt glyph, int ppem, const GlyphArea* area,
                        GlyphImage* image, std::vector<std::uint8_t>* scratch);
