// Sharded: a glyph's key picks one of SHARDS tables, each with its own lock
// and its own share of the bound, evicting its least recently found glyphs.
// Threads find their glyphs in their own memo first, so a shard's lock is
// taken only for a glyph the thread has not drawn lately.
#include "platform/glyphs/glyph_store.h"

#include "platform/glyphs/held_by_threads.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

constexpr std::size_t SHARDS = 64;
constexpr std::size_t SHARD_BYTES_MAX = STORE_BYTES_MAX / SHARDS;

struct KeyHash {
    std::size_t operator()(const StoredGlyphKey& k) const
    {
        std::size_t h = reinterpret_cast<std::uintptr_t>(k.source) >> 4;
        h = h * 1000003u ^ k.glyph;
        h = h * 1000003u ^ static_cast<unsigned>(k.ppem);
        h = h * 1000003u ^ k.variant;
        return h ^ (h >> 17);
    }
};

struct KeyEqual {
    bool operator()(const StoredGlyphKey& a, const StoredGlyphKey& b) const
    {
        return a.source == b.source && a.glyph == b.glyph && a.ppem == b.ppem &&
               a.variant == b.variant;
    }
};

// Each stored glyph holds one reference of the shard's; newest first.
struct Shard {
    std::mutex lock;
    std::unordered_map<StoredGlyphKey, StoredGlyph*, KeyHash, KeyEqual> glyphs;
    StoredGlyph* newest = nullptr;
    StoredGlyph* oldest = nullptr;
    std::size_t bytes = 0;
};

struct GlyphShards {
    Shard shards[SHARDS];
};

// Constant-initialised: made by the first thread that holds it, released at
// unload or exit once no other thread holds it.
HeldByThreads<GlyphShards> held_store;
// Read by every thread at each font made; constant-initialised.
std::atomic<unsigned> forgotten_generation{0};

Shard& shard_of(const StoredGlyphKey& key)
{
    return held_store.object->shards[KeyHash{}(key) % SHARDS];
}

void unlink(Shard& shard, StoredGlyph* glyph)
{
    (glyph->newer ? glyph->newer->older : shard.newest) = glyph->older;
    (glyph->older ? glyph->older->newer : shard.oldest) = glyph->newer;
    glyph->newer = glyph->older = nullptr;
}

void link_newest(Shard& shard, StoredGlyph* glyph)
{
    glyph->older = shard.newest;
    glyph->newer = nullptr;
    (shard.newest ? shard.newest->newer : shard.oldest) = glyph;
    shard.newest = glyph;
}

void empty_shard(Shard& shard)
{
    std::lock_guard<std::mutex> guard(shard.lock);
    for (StoredGlyph* glyph = shard.newest; glyph;) {
        StoredGlyph* older = glyph->older;
        unref_glyph(glyph);
        glyph = older;
    }
    shard.glyphs.clear();
    shard.newest = shard.oldest = nullptr;
    shard.bytes = 0;
}

GlyphShards* make_store()
{
    return new (std::nothrow) GlyphShards{};
}

void empty_store(GlyphShards& store)
{
    for (Shard& shard : store.shards)
        empty_shard(shard);
}

void delete_store(GlyphShards* store)
{
    delete store;
}

// At unload or exit. The thread calling exit() has released its caches
// already; another thread still holding the store may be inside it now, so
// then only its glyphs go (those in use stay with their references).
void release_store()
{
    release_held(held_store, empty_store, delete_store);
}

} // namespace

StoredGlyph* make_stored_glyph(const StoredGlyphKey& key, const GlyphImage& image)
{
    const std::size_t pixels =
        image.buffer ? static_cast<std::size_t>(image.pitch) * static_cast<std::size_t>(image.rows)
                     : 0;
    const std::size_t bytes = sizeof(StoredGlyph) + pixels;
    void* block = std::malloc(bytes);
    if (!block)
        return nullptr;
    auto* glyph = new (block) StoredGlyph{{1}, key, image, bytes, nullptr, nullptr};
    glyph->image.blended = nullptr;
    if (pixels) {
        auto* own = reinterpret_cast<std::uint8_t*>(glyph + 1);
        std::copy(image.buffer, image.buffer + pixels, own);
        glyph->image.buffer = own;
    } else {
        glyph->image.buffer = nullptr;
    }
    return glyph;
}

void unref_glyph(StoredGlyph* glyph)
{
    if (glyph && glyph->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        glyph->~StoredGlyph();
        std::free(glyph);
    }
}

StoredGlyph* find_stored_glyph(const StoredGlyphKey& key)
{
    if (!held_store.object)
        return nullptr;
    Shard& shard = shard_of(key);
    std::lock_guard<std::mutex> guard(shard.lock);
    auto found = shard.glyphs.find(key);
    if (found == shard.glyphs.end())
        return nullptr;
    StoredGlyph* glyph = found->second;
    if (shard.newest != glyph) {
        unlink(shard, glyph);
        link_newest(shard, glyph);
    }
    glyph->refs.fetch_add(1, std::memory_order_relaxed);
    return glyph;
}

StoredGlyph* store_glyph(StoredGlyph* glyph)
{
    if (!held_store.object || !glyph)
        return glyph;
    Shard& shard = shard_of(glyph->key);
    std::lock_guard<std::mutex> guard(shard.lock);
    try {
        auto [place, added] = shard.glyphs.try_emplace(glyph->key, glyph);
        if (!added) {
            StoredGlyph* first = place->second;
            first->refs.fetch_add(1, std::memory_order_relaxed);
            unref_glyph(glyph);
            return first;
        }
    } catch (const std::bad_alloc&) {
        return glyph;
    }
    // The oldest go until the new one fits; one larger than the whole share
    // stays alone.
    while (shard.oldest && shard.bytes + glyph->bytes > SHARD_BYTES_MAX) {
        StoredGlyph* oldest = shard.oldest;
        unlink(shard, oldest);
        shard.glyphs.erase(oldest->key);
        shard.bytes -= oldest->bytes;
        unref_glyph(oldest);
    }
    glyph->refs.fetch_add(1, std::memory_order_relaxed);
    link_newest(shard, glyph);
    shard.bytes += glyph->bytes;
    return glyph;
}

bool hold_glyph_store()
{
    return hold(held_store, make_store, release_store);
}

void let_go_glyph_store()
{
    let_go(held_store);
}

void forget_stored_glyphs(const FaceSource* source)
{
    std::lock_guard<std::mutex> guard(held_store.mutex);
    if (!held_store.object)
        return;
    for (Shard& shard : held_store.object->shards) {
        std::lock_guard<std::mutex> shard_guard(shard.lock);
        for (StoredGlyph* glyph = shard.newest; glyph;) {
            StoredGlyph* older = glyph->older;
            if (!source || glyph->key.source == source) {
                unlink(shard, glyph);
                shard.glyphs.erase(glyph->key);
                shard.bytes -= glyph->bytes;
                unref_glyph(glyph);
            }
            glyph = older;
        }
    }
    forgotten_generation.fetch_add(1, std::memory_order_release);
}

unsigned forgotten_glyphs_generation()
{
    return forgotten_generation.load(std::memory_order_acquire);
}

std::size_t stored_glyph_bytes()
{
    std::lock_guard<std::mutex> guard(held_store.mutex);
    std::size_t bytes = 0;
    if (held_store.object)
        for (Shard& shard : held_store.object->shards) {
            std::lock_guard<std::mutex> shard_guard(shard.lock);
            bytes += shard.bytes;
        }
    return bytes;
}
