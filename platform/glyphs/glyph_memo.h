// The glyphs a thread found last, each holding a reference to its stored
// glyph, so that a glyph drawn again takes no lock at all, with room for its
// pixels blended in the thread's last colour.
#pragma once

#include "platform/glyphs/glyph_store.h"

struct GlyphMemoEntry {
    StoredGlyph* glyph; // null: empty; the entry's own reference
    StoredGlyphKey key; // the glyph's, beside it for the look-up
    GlyphImage image; // its blended points at the entry's own
    BlendedGlyph blended;
};

// Per thread, direct-mapped: a glyph has one place, where it displaces what
// was there. Bounded: it keeps SIZE glyphs alive (most of them also in the
// store) and at most SIZE blended images of up to 16 KiB each (2 MiB; the
// small glyphs a thread draws again, typically a few hundred KiB).
struct GlyphMemo {
    static constexpr unsigned SIZE = 64;
    GlyphMemoEntry entries[SIZE];
};

// Null when the glyph is not kept. The image stays valid until the next call
// to keep_memo_image or release_memo.
const GlyphImage* find_memo_image(const GlyphMemo& memo, const StoredGlyphKey& key);

// Keeps glyph, taking over the caller's reference, in place of the entry
// there, and gives the kept image.
const GlyphImage& keep_memo_image(GlyphMemo& memo, StoredGlyph* glyph);

// Lets every glyph go.
void release_memo(GlyphMemo& memo);
