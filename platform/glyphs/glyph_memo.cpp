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
    GlyphMemoEntry& entry = memo.entries[slot_of(glyph->key)];
    // A glyph already kept here came with a reference of its own.
    unref_glyph(entry.glyph);
    entry.glyph = glyph;
    entry.key = glyph->key;
    entry.image = glyph->image;
    // The blended pixels were another glyph's; their memory serves the next.
    entry.blended.ready = false;
    entry.image.blended = &entry.blended;
    return entry.image;
}

void release_memo(GlyphMemo& memo)
{
    for (GlyphMemoEntry& entry : memo.entries) {
        unref_glyph(entry.glyph);
        entry.glyph = nullptr;
        entry.blended = BlendedGlyph{};
    }
}
