// The face for a font's name and style, and the faces that stand in for it.
#pragma once

#include "platform/faces/faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>

// A family name in any language or a full name, exactly but for case; then a
// family that fontconfig's rules bind to the name (Arial to Liberation Sans,
// MS Gothic to IPAGothic); for a name that matches nothing, fontconfig's
// substitute. Null without fonts.
const FaceChoice* match_face(const char* name, bool bold, bool italic);

// Looks for changed fonts as every name lookup does, and gives the catalog's
// generation then: answers made from lookups stand while it stays the same.
unsigned checked_catalog_generation();

// The i-th installed face, for when the chosen file cannot be opened; null
// past the last.
const FaceChoice* installed_face(std::size_t i, bool bold, bool italic);

// A face that has the character, preferring colour emoji fonts when emoji is
// set; null when no installed font has it.
const FaceChoice* fallback_face(FT_UInt32 code_point, bool bold, bool italic, bool emoji);
