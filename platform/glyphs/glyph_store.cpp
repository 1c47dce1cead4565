#include "platform/glyphs/glyph_store.h"

#include <unordered_map>

namespace {

// The store starts over beyond this many pixel bytes.
constexpr std::size_t STORE_BYTES_MAX = 16u * 1024 * 1024;

struct KeyHash {
    std::size_t operator()(const StoredGlyphKey& k) const
    {
        std::size_t h = reinterpret_cast<std::uintptr_t>(k.source);
        h = h * 1000003u ^ k.glyph;
        h = h * 1000003u ^ static_cast<unsigned>(k.ppem);
        return h * 1000003u ^ k.variant;
    }
};

struct KeyEqual {
    bool operator()(const StoredGlyphKey& a, const StoredGlyphKey& b) const
    {
        return a.source == b.source && a.glyph == b.glyph && a.ppem == b.ppem &&
               a.variant == b.variant;
    }
};

// Each thread's own: the glyphs it rendered, freed when it ends.
struct GlyphStore {
    std::unordered_map<StoredGlyphKey, StoredGlyph, KeyHash, KeyEqual> glyphs;
    std::size_t bytes;
};

GlyphStore* glyph_store()
{
    thread_local GlyphStore store{};
    return &store;
}

} // namespace

const StoredGlyph* find_stored_glyph(const StoredGlyphKey& key)
{
    GlyphStore* store = glyph_store();
    auto found = store->glyphs.find(key);
    return found == store->glyphs.end() ? nullptr : &found->second;
}

const StoredGlyph* store_glyph(const StoredGlyphKey& key, StoredGlyph&& glyph)
{
    GlyphStore* store = glyph_store();
    if (store->bytes + glyph.pixels.size() > STORE_BYTES_MAX) {
        store->glyphs.clear();
        store->bytes = 0;
    }
    store->bytes += glyph.pixels.size();
    return &store->glyphs.insert_or_assign(key, std::move(glyph)).first->second;
}

GlyphImage stored_image(const StoredGlyph& glyph)
{
    return GlyphImage{glyph.pixels.empty() ? nullptr : glyph.pixels.data(),
                      glyph.pitch, glyph.width, glyph.rows, glyph.left,
                      glyph.top, glyph.mono, glyph.advance};
}
