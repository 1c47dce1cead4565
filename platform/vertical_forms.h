// The characters a vertical ("@") font turns upright in vertical text, and
// the glyphs that the face's own vertical substitutions give them.
#pragma once

#include "platform/face_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H

// Drawn turned a quarter anticlockwise in the run (so that the host's turn
// of the image stands it up): CJK characters, kana, full-width forms and the
// like. Latin letters, digits and half-width katakana stay as they are.
bool turns_in_vertical(char32_t code_point);

// The glyph the face's vrt2 (else vert) substitution gives for the glyph, or
// the glyph itself. Each thread reads the tables on its own.
FT_UInt vertical_form(FaceSource* source, FT_UInt glyph);
