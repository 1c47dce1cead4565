// A face opened on a stream that reads its font file with pread, never
// mapping it: a file cut short or rewritten while open gives read errors
// (a glyph or table that fails to load), not a signal.
#pragma once

#include "platform/faces/face_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H

// FT_New_Face for the source's file and index: the file opened by its path,
// or a duplicate of descriptor (one open on it) when that is not -1. The
// stream holds the file open until FT_Done_Face, so a file removed meanwhile
// keeps drawing.
FT_Error open_face_stream(FT_Library library, FaceSource& source, FT_Face* face,
                          int descriptor = -1);

// The faces opened on the calling thread whose file failed a read since the
// last call (cut short or rewritten under them): what the thread's caches
// made from them may be wrong. Kept per thread, at most DAMAGED_FACES_MAX
// (beyond that, *more is set: treat every face as damaged); taking them
// empties the list.
constexpr int DAMAGED_FACES_MAX = 16;
int take_damaged_faces(FaceSource** sources, bool* more);
