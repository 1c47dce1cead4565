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
    // Its room goes with it, so that the bound counts what rooms hold.
    memo.blended_bytes -= entry.blended_bytes;
    entry.blended_bytes = 0;
    entry.blended = BlendedGlyph{};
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
    entry.image.blended = nullptr;
    if (blends_kept_pixels(entry.image)) {
        const std::size_t room = static_cast<std::size_t>(entry.image.width) *
                                 static_cast<std::size_t>(entry.image.rows) *
                                 sizeof(std::uint32_t);
        if (memo.blended_bytes + room <= GlyphMemo::BLENDED_BYTES_MAX) {
            memo.blended_bytes += room;
            entry.blended_bytes = room;
            entry.image.blended = &entry.blended;
        }
    }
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
}
