// Our own renders (synthetic styles, scaled strikes), kept for each thread
// like its FreeType cache keeps the plain ones.
#pragma once

#include "platform/faces/faces.h"
#include "platform/glyphs/glyph_image.h"

#include <cstdint>
#include <vector>

struct StoredGlyph {
    int pitch;
    int width;
    int rows;
    int left;
    int top;
    bool mono;
    int advance;
    std::vector<std::uint8_t> pixels;
};

struct StoredGlyphKey {
    const FaceSource* source;
    unsigned glyph;
    int ppem;
    // Mode and synthetic styles.
    unsigned variant;
};

// Null when not stored.
const StoredGlyph* find_stored_glyph(const StoredGlyphKey& key);

// Takes the glyph. Bounded per thread: the store starts over beyond 16 MiB.
const StoredGlyph* store_glyph(const StoredGlyphKey& key, StoredGlyph&& glyph);

// The stored glyph as an image to draw, valid while the store keeps it.
GlyphImage stored_image(const StoredGlyph& glyph);
