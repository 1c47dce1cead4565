// The characters a vertical ("@") font turns upright in vertical text, and
// the glyphs that the face's own vertical substitutions give them.
#pragma once

#include "platform/faces/faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H

// Drawn turned a quarter anticlockwise in the run (so that the host's turn
// of the image stands it up) even where the face has no vertical form for
// it: kana, CJK characters, most full-width forms and the like. A character
// with a vertical form in the face turns in that form, whatever it is
// (brackets, ー, quotes, dashes); one without stays as it is (Latin letters,
// digits, half-width katakana, and ：； in a face that has no form for them).
bool turns_without_vertical_form(char32_t code_point);

// The glyph the face's vrt2 (else vert) substitution gives for the glyph, or
// the glyph itself. Each thread reads the tables on its own.
FT_UInt vertical_form(FaceSource* source, FT_UInt glyph);
