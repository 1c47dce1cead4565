// Each thread's FreeType library and cache subsystem: faces, sizes and
// character maps, and its memo of the glyphs it drew last. FreeType objects
// may not be shared between threads without a lock, so every thread that
// draws gets its own, created at its first use and freed when the thread
// ends; the rendered glyphs are the process's (glyph_store.h).
#pragma once

#include "platform/faces/faces.h"
#include "platform/glyphs/glyph_memo.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <atomic>
#include <cstdint>


// Which sizes up to the largest kept one the face's gasp table asks to draw
// bilevel, read once by the thread from its face.
struct GaspSizes {
    const FaceSource* source; // null: empty
    std::uint64_t mono[(CACHED_PPEM_MAX + 64) / 64];
};

struct FtCache {
    FT_MemoryRec_ memory;
    FT_Library library;
    FTC_Manager manager;
    FTC_CMapCache cmaps;
    // Set while the thread holds the process's glyph store.
    bool holds_store;
    GlyphMemo memo;
    // The store's forgotten_glyphs_generation when the memo was last let go.
    unsigned memo_generation;
    // Direct-mapped by face, so that a size change needs no face.
    GaspSizes gasp[64];
};

// The calling thread's caches; null when FreeType cannot be set up, or after
// the process's glyph store is gone (at exit or unload).
FtCache* ft_cache();

// How many threads hold caches now, for tests that prove a thread that ended
// released its own.
int ft_cache_threads();

// The error itself, but std::bad_alloc once FreeType's memory ran out on this
// thread since the last check (FreeType reports that in places only as a
// missing face, table or glyph, or not at all): drawn, and kept, the run
// would lack what memory was wanting for.
FT_Error unless_out_of_memory(FT_Error error);
// The same for work on the face: it is let go from the thread's caches first,
// as FreeType may leave it unusable (its glyph slot) when memory ran out in it.
FT_Error unless_out_of_memory(FaceSource* source, FT_Error error);

// Set by tests that make FreeType's allocations fail: when it gives true, the
// allocation at hand fails. Null in use; constant-initialised, atomic, set
// before any thread draws.
extern std::atomic<bool (*)()> freetype_allocation_fails;

// The opened face, its tables read; null when the file cannot be opened.
// Valid until the next call into the cache. These three throw std::bad_alloc
// without memory.
FT_Face lookup_face(FaceSource* source);

// The face's active size set to ppem pixels (scalable faces only).
FT_Size lookup_size(FaceSource* source, int ppem);

// The face's active size set to one of its bitmap strikes (sizes in 26.6).
FT_Size lookup_strike_size(FaceSource* source, FT_Pos x_ppem, FT_Pos y_ppem);

// True when the face opens: it has been opened by any thread (its tables are
// read then), or opens now.
bool face_opens(FaceSource* source);

// Whether the face's gasp table asks for bilevel drawing at ppem.
bool gasp_mono(FaceSource* source, int ppem);

// Closes the faces whose file failed a read and forgets what the caches and
// the process's store made from them, so that they are opened afresh from the
// file as it is now; lets go of the memo when any thread did so. Only between
// drawing calls: no glyph image may be held. True when anything was let go.
bool drop_damaged_faces();

// 0 when the face has no glyph for the code point; throws std::bad_alloc when
// the face cannot open for want of memory.
FT_UInt lookup_glyph_index(FaceSource* source, FT_UInt32 code_point);
