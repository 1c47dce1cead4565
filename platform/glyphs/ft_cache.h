// Each thread's FreeType library and cache subsystem: faces, sizes, character
// maps and rendered glyphs. FreeType objects may not be shared between
// threads without a lock, so every thread that draws gets its own, created at
// its first use and freed when the thread ends.
#pragma once

#include "platform/faces/faces.h"
#include "platform/glyphs/sbit_memo.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H


struct FtCache {
    FT_MemoryRec_ memory;
    FT_Library library;
    FTC_Manager manager;
    FTC_CMapCache cmaps;
    FTC_SBitCache sbits;
    FTC_ImageCache images;
    SbitMemo sbit_memo;
};

// The calling thread's caches; null when FreeType cannot be set up.
FtCache* ft_cache();

// How many threads hold caches now, for tests that prove a thread that ended
// released its own.
int ft_cache_threads();

// The opened face, its tables read; null when the file cannot be opened.
// Valid until the next call into the cache.
FT_Face lookup_face(FaceSource* source);

// The face's active size set to ppem pixels (scalable faces only).
FT_Size lookup_size(FaceSource* source, int ppem);

// The face's active size set to one of its bitmap strikes (sizes in 26.6).
FT_Size lookup_strike_size(FaceSource* source, FT_Pos x_ppem, FT_Pos y_ppem);

// Closes the faces whose file failed a read and forgets what the caches made
// from them, so that they are opened afresh from the file as it is now. Only
// between drawing calls: no glyph image may be held. True when any was.
bool drop_damaged_faces();

// 0 when the face has no glyph for the code point.
FT_UInt lookup_glyph_index(FaceSource* source, FT_UInt32 code_point);
