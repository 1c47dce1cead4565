// The process's one store of rendered glyphs: FreeType's plain renders and
// our own (synthetic styles, bilevel renders, scaled strikes, turned glyphs),
// shared by every thread. Bounded as a whole, not per thread.
#pragma once

#include "platform/faces/faces.h"
#include "platform/glyphs/glyph_image.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// What a stored glyph was rendered as, beside face, glyph and size.
enum GlyphVariant : unsigned {
    VARIANT_MONO = 1,
    VARIANT_BOLD = 2,
    VARIANT_ITALIC = 4,
    // A bitmap strike scaled to the size.
    VARIANT_STRIKE = 8,
    // Turned a quarter for a vertical font.
    VARIANT_TURNED = 16,
    // FreeType's own render, not one of ours.
    VARIANT_FREETYPE = 32,
};

struct StoredGlyphKey {
    const FaceSource* source;
    unsigned glyph;
    int ppem;
    unsigned variant;
};

// One rendered glyph, its pixels in the same block. Immutable once made but
// for refs and the store's own links (under its shard's lock); freed with the
// last reference, so a thread drawing it keeps it though the store drops it.
struct StoredGlyph {
    std::atomic<int> refs;
    StoredGlyphKey key;
    GlyphImage image; // buffer points into the block, or null
    std::size_t bytes; // the whole block, for the store's bound
    StoredGlyph* newer;
    StoredGlyph* older;
};

// The image's pixels (pitch * rows bytes from its buffer) copied into a new
// glyph holding one reference, the caller's; null when out of memory.
StoredGlyph* make_stored_glyph(const StoredGlyphKey& key, const GlyphImage& image);

void unref_glyph(StoredGlyph* glyph);

// With one reference for the caller; null when not stored.
StoredGlyph* find_stored_glyph(const StoredGlyphKey& key);

// Stores glyph (taking the caller's reference) and gives the glyph stored
// under its key with a reference for the caller: glyph, or the one another
// thread stored first. Without a store (after exit or unload) glyph itself.
StoredGlyph* store_glyph(StoredGlyph* glyph);

// Every thread that draws holds the store from its caches' creation to their
// release; the store goes at unload or exit once no other thread holds it.
// False when there is no store any more.
bool hold_glyph_store();
void let_go_glyph_store();

// Lets go of every glyph rendered from source (of all glyphs when null): what
// was rendered while its file fell short is rendered again.
void forget_stored_glyphs(const FaceSource* source);

// Moves on each time glyphs are forgotten, so that every thread's memo, which
// may hold them, follows.
unsigned forgotten_glyphs_generation();

// Pixel bytes (and records) the store holds now, for tests of its bound.
std::size_t stored_glyph_bytes();

// The bound of the whole store, one for the process whatever the number of
// threads: more than one thread kept before (FreeType's cache of 32 MiB and
// our renders of 16 MiB), so that one thread draws from it as fast.
constexpr std::size_t STORE_BYTES_MAX = std::size_t{64} * 1024 * 1024;
