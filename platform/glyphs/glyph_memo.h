// The glyphs a thread found last, each holding a reference to its stored
// glyph, so that a glyph drawn again takes no lock at all, with room for the
// pixels of the small ones blended in the thread's last colour.
#pragma once

#include "platform/glyphs/glyph_store.h"

struct GlyphMemoEntry {
    StoredGlyph* glyph; // null: empty; the entry's own reference
    StoredGlyphKey key; // the glyph's, beside it for the look-up
    GlyphImage image; // blended points at the entry's own when it has room
    BlendedGlyph blended;
    std::size_t blended_bytes; // what its room may take, counted in the memo's bound
};

// Per thread, direct-mapped: a glyph has one place, where it displaces what
// was there. Bounded: SIZE glyphs referenced, their pixel blocks at most
// PINNED_BYTES_MAX (plus the newest glyph) beyond what the store holds
// itself; blended pixels BLENDED_BYTES_MAX in all (at least 64 glyphs of the
// largest blended size, typically a few hundred).
struct GlyphMemo {
    static constexpr unsigned SIZE = 512;
    static constexpr std::size_t PINNED_BYTES_MAX = std::size_t{4} * 1024 * 1024;
    static constexpr std::size_t BLENDED_BYTES_MAX = std::size_t{1} * 1024 * 1024;
    GlyphMemoEntry entries[SIZE];
    std::size_t pinned_bytes;
    std::size_t blended_bytes;
    unsigned sweep; // where letting go starts when over the bound
};

// Null when the glyph is not kept. The image stays valid until the next call
// to keep_memo_image or release_memo.
const GlyphImage* find_memo_image(const GlyphMemo& memo, const StoredGlyphKey& key);

// Keeps glyph, taking over the caller's reference, in place of the entry
// there, and gives the kept image.
const GlyphImage& keep_memo_image(GlyphMemo& memo, StoredGlyph* glyph);

// Lets every glyph go.
void release_memo(GlyphMemo& memo);
