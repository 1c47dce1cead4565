// The process-wide FreeType library and cache subsystem: faces, sizes,
// character maps and rendered glyphs, created on first use and freed when the
// process ends (or the module is unloaded).
#pragma once

#include "platform/face_source.h"
#include "platform/sbit_memo.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <vector>

struct FtCache {
    FT_MemoryRec_ memory;
    FT_Library library;
    FTC_Manager manager;
    FTC_CMapCache cmaps;
    FTC_SBitCache sbits;
    FTC_ImageCache images;
    SbitMemo sbit_memo;
    std::vector<FaceSource*> sources;
};

// Null when FreeType cannot be set up.
FtCache* ft_cache();

// The one record for a file's face; null only when out of memory or without
// a cache.
FaceSource* face_source(const char* path, int index);

// The opened face, its tables read; null when the file cannot be opened.
// Valid until the next call into the cache.
FT_Face lookup_face(FaceSource* source);

// The face's active size set to ppem pixels (scalable faces only).
FT_Size lookup_size(FaceSource* source, int ppem);

// The face's active size set to one of its bitmap strikes (sizes in 26.6).
FT_Size lookup_strike_size(FaceSource* source, FT_Pos x_ppem, FT_Pos y_ppem);

// 0 when the face has no glyph for the code point.
FT_UInt lookup_glyph_index(FaceSource* source, FT_UInt32 code_point);
