// The glyph index of each character of the Basic Multilingual Plane a face
// was asked for, for every thread: in blocks of 128 characters, made when a
// character of the block is first found and kept with the face's record.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int GLYPH_INDEX_BLOCK = 128;
constexpr int GLYPH_INDEX_BLOCKS = 0x10000 / GLYPH_INDEX_BLOCK;

struct GlyphIndexBlock {
    // The glyph index plus one; 0: not found yet.
    std::atomic<std::uint32_t> known[GLYPH_INDEX_BLOCK];
};

// Threads read and fill it at once: a block is published with a
// compare-and-swap, an index with a release store (each thread that finds one
// finds the same), so that a thread taking one found by another sees the
// face's tables as that thread did. Indexes are only cleared, never moved or
// freed, until the record goes.
struct GlyphIndexTable {
    std::atomic<GlyphIndexBlock*> blocks[GLYPH_INDEX_BLOCKS];

    GlyphIndexTable() = default;
    GlyphIndexTable(const GlyphIndexTable&) = delete;
    GlyphIndexTable& operator=(const GlyphIndexTable&) = delete;
    ~GlyphIndexTable();
};

// The index found for code_point (0: none in the face), or -1 when it has
// not been found yet or lies beyond the plane.
long known_glyph_index(const GlyphIndexTable& table, std::uint32_t code_point);

// Kept for every thread; nothing happens when memory for the block is wanting.
void keep_glyph_index(GlyphIndexTable& table, std::uint32_t code_point, std::uint32_t glyph);

// Every index found so far forgotten (the file changed under the face).
void forget_glyph_indexes(GlyphIndexTable& table);
