#include "platform/faces/glyph_index_table.h"

#include <new>

GlyphIndexTable::~GlyphIndexTable()
{
    for (std::atomic<GlyphIndexBlock*>& block : blocks)
        delete block.load(std::memory_order_relaxed);
}

long known_glyph_index(const GlyphIndexTable& table, std::uint32_t code_point)
{
    if (code_point >= 0x10000)
        return -1;
    const GlyphIndexBlock* block =
        table.blocks[code_point / GLYPH_INDEX_BLOCK].load(std::memory_order_acquire);
    if (!block)
        return -1;
    const std::uint32_t known =
        block->known[code_point % GLYPH_INDEX_BLOCK].load(std::memory_order_acquire);
    return static_cast<long>(known) - 1;
}

void keep_glyph_index(GlyphIndexTable& table, std::uint32_t code_point, std::uint32_t glyph)
{
    if (code_point >= 0x10000)
        return;
    std::atomic<GlyphIndexBlock*>& place = table.blocks[code_point / GLYPH_INDEX_BLOCK];
    GlyphIndexBlock* block = place.load(std::memory_order_acquire);
    if (!block) {
        auto* made = new (std::nothrow) GlyphIndexBlock{};
        if (!made)
            return;
        if (place.compare_exchange_strong(block, made, std::memory_order_acq_rel))
            block = made;
        else
            delete made;
    }
    block->known[code_point % GLYPH_INDEX_BLOCK].store(glyph + 1, std::memory_order_release);
}

void forget_glyph_indexes(GlyphIndexTable& table)
{
    for (std::atomic<GlyphIndexBlock*>& place : table.blocks)
        if (GlyphIndexBlock* block = place.load(std::memory_order_acquire))
            for (std::atomic<std::uint32_t>& known : block->known)
                known.store(0, std::memory_order_relaxed);
}
