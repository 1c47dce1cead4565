// The small bitmaps looked up last, each with its cache node held, so that a
// glyph drawn again skips FreeType's cache lookup.
#pragma once

#include "platform/glyphs/glyph_image.h"

struct SbitMemoEntry {
    FaceSource* source; // null: empty
    FT_UInt glyph;
    int ppem;
    GlyphMode mode;
    FTC_Node node; // one reference, the entry's own
    GlyphImage image; // its blended points at the entry's own
    BlendedGlyph blended;
};

// Direct-mapped: a glyph has one place, where it displaces what was there.
// Holding at most this many nodes keeps what the memo pins from the cache's
// flushing small.
struct SbitMemo {
    static constexpr unsigned SIZE = 256;
    SbitMemoEntry entries[SIZE];
};

// Null when the glyph is not kept. The image stays valid until the next call
// to keep_memo_image or release_memo.
const GlyphImage* find_memo_image(const SbitMemo& memo, const FaceSource* source,
                                  FT_UInt glyph, int ppem, GlyphMode mode);

// Keeps image, taking over node's reference, in place of the entry there,
// and gives the kept image.
const GlyphImage& keep_memo_image(SbitMemo& memo, FTC_Manager manager, FaceSource* source, FT_UInt glyph,
                     int ppem, GlyphMode mode, FTC_Node node, const GlyphImage& image);

// Gives every node back to the cache.
void release_memo(SbitMemo& memo, FTC_Manager manager);
