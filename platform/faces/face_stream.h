// A face opened on a stream that reads its font file with pread, never
// mapping it: a file cut short or rewritten while open gives read errors
// (a glyph or table that fails to load), not a signal.
#pragma once

#include "platform/faces/face_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H

// FT_New_Face for the source's file and index. The stream holds the file
// open until FT_Done_Face, so a file removed meanwhile keeps drawing.
FT_Error open_face_stream(FT_Library library, const FaceSource& source, FT_Face* face);
