#include "platform/glyphs/glyph_memo.h"

#include <cstdint>

namespace {

unsigned slot_of(const StoredGlyphKey& key)
{
    const auto face = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(key.source) >> 4);
    return (key.glyph + static_cast<unsigned>(key.ppem) * 97u + face + key.variant * 31u) %
           GlyphMemo::SIZE;
}

bool same_key(const StoredGlyphKey& a, const StoredGlyphKey& b)
{
    return a.source == b.source && a.glyph == b.glyph && a.ppem == b.ppem &&
           a.variant == b.variant;
}

void let_go(GlyphMemo& memo, unsigned slot)
{
    GlyphMemoEntry& entry = memo.entries[slot];
    if (!entry.glyph)
        return;
    memo.pinned_bytes -= entry.glyph->bytes;
    unref_glyph(entry.glyph);
    entry.glyph = nullptr;
    BlendedRoom& room = memo.rooms[slot % GlyphMemo::ROOMS];
    if (room.owner == slot + 1) {
        room.owner = 0;
        room.blended.ready = false;
    }
}

} // namespace

const GlyphImage* find_memo_image(const GlyphMemo& memo, const StoredGlyphKey& key)
{
    const GlyphMemoEntry& entry = memo.entries[slot_of(key)];
    if (entry.glyph && same_key(entry.key, key))
        return &entry.image;
    return nullptr;
}

const GlyphImage& keep_memo_image(GlyphMemo& memo, StoredGlyph* glyph)
{
    const unsigned slot = slot_of(glyph->key);
    let_go(memo, slot);
    GlyphMemoEntry& entry = memo.entries[slot];
    entry.glyph = glyph;
    entry.key = glyph->key;
    entry.image = glyph->image;
    memo.pinned_bytes += glyph->bytes;
    // The room's blended pixels were another glyph's; their memory serves
    // this one, and the glyph that had it draws without.
    BlendedRoom& room = memo.rooms[slot % GlyphMemo::ROOMS];
    if (room.owner)
        memo.entries[room.owner - 1].image.blended = nullptr;
    room.owner = slot + 1;
    room.blended.ready = false;
    entry.image.blended = &room.blended;
    // Large glyphs the store has let go of stay only while few.
    while (memo.pinned_bytes > GlyphMemo::PINNED_BYTES_MAX + glyph->bytes) {
        memo.sweep = (memo.sweep + 1) % GlyphMemo::SIZE;
        if (memo.sweep != slot)
            let_go(memo, memo.sweep);
    }
    return entry.image;
}

void release_memo(GlyphMemo& memo)
{
    for (unsigned slot = 0; slot < GlyphMemo::SIZE; ++slot)
        let_go(memo, slot);
    for (BlendedRoom& room : memo.rooms)
        room = BlendedRoom{};
}
