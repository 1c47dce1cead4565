// Each thread's view of the process's FreeType faces: the faces lent to it
// during a call, the glyph indexes and gasp answers it found, and its memo
// of the glyphs it drew last. The faces themselves are the process's
// (face_pool.h), as are the rendered glyphs (glyph_store.h).
#pragma once

#include "platform/faces/faces.h"
#include "platform/glyphs/face_pool.h"
#include "platform/glyphs/freetype_memory.h"
#include "platform/glyphs/glyph_memo.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

// Which sizes up to the largest kept one the face's gasp table asks to draw
// bilevel, read once by the thread from its face.
struct GaspSizes {
    const FaceSource* source; // null: empty
    std::uint64_t mono[(CACHED_PPEM_MAX + 64) / 64];
};

// A character's glyph index in a face (0: none), once found.
struct KnownGlyphIndex {
    const FaceSource* source; // null: empty
    FT_UInt32 code_point;
    FT_UInt glyph;
};

// Faces needed at once: a run's base, fallback and emoji faces.
constexpr int HELD_FACES_MAX = 3;
constexpr std::size_t KNOWN_GLYPH_INDEXES = 256;

struct FtCache {
    // Lent to the thread, the most recently used first; given back when its
    // outermost platform call ends (FacesInUse), so that between calls a
    // thread holds no face.
    LentFace* held[HELD_FACES_MAX];
    int held_count;
    // Of characters beyond the Basic Multilingual Plane (the face's record
    // keeps the others for every thread), direct-mapped by face and character.
    KnownGlyphIndex glyph_indexes[KNOWN_GLYPH_INDEXES];
    bool holds_store;
    bool holds_pool;
    GlyphMemo memo;
    // The store's forgotten_glyphs_generation when the memo was last let go.
    unsigned memo_generation;
    // Direct-mapped by face, so that a size change needs no face.
    GaspSizes gasp[64];
};

// For the length of a platform call: the faces lent to the thread meanwhile
// go back to the pool when the outermost one ends.
struct FacesInUse {
    FacesInUse();
    ~FacesInUse();
    FacesInUse(const FacesInUse&) = delete;
    FacesInUse& operator=(const FacesInUse&) = delete;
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
// The same for work on the face: the thread's lent face of it is closed first,
// as FreeType may leave it unusable (its glyph slot) when memory ran out in it.
FT_Error unless_out_of_memory(FaceSource* source, FT_Error error);

// The face lent to the thread, its tables read; null when the file cannot
// be opened. Valid until the next call into the cache or the end of the
// platform call. These three throw std::bad_alloc without memory.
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

// Retires the faces whose file failed a read and forgets what the caches and
// the process's store made from them, so that they are opened afresh from the
// file as it is now; lets go of the memo and the glyph indexes when any
// thread did so. Only between drawing calls: no glyph image may be held.
// True when anything was let go.
bool drop_damaged_faces();

// 0 when the face has no glyph for the code point; throws std::bad_alloc when
// the face cannot open for want of memory.
FT_UInt lookup_glyph_index(FaceSource* source, FT_UInt32 code_point);

// The thread's lent face of source given back, its glyph indexes forgotten,
// and what the process's pool keeps of it let go: for a record that is about
// to go.
void forget_faces(FaceSource* source);
