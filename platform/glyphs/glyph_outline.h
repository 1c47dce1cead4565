// Outline glyphs loaded hinted into the face's slot and styled the way
// Windows synthesises bold and italic, and renders of part of an outline.
#pragma once

#include "platform/glyphs/glyph_image.h"

// The slot holding the hinted outline at ppem, emboldened and then sheared
// when the choice asks for synthetic styles and synthesise is set; null when
// it cannot be loaded. Valid until the next load from the face. Extra load
// flags (FT_LOAD_VERTICAL_LAYOUT) are added to the mode's.
FT_GlyphSlot load_styled_outline(const FaceChoice& face, FT_UInt glyph, int ppem,
                                 GlyphMode mode, bool synthesise, FT_Int32 extra_flags = 0);

// The slot's advance in pixels as the mode's drawing uses it.
int slot_advance(FT_GlyphSlot slot, GlyphMode mode);

// Renders the pixels of the slot's outline that lie in area into pixels and
// describes them in image.
bool render_outline_area(FT_GlyphSlot slot, GlyphMode mode, const GlyphArea& area,
                         std::vector<std::uint8_t>* pixels, GlyphImage* image);
