// The FreeType library behind each thread's caches, its allocator and the
// face requester.
#include "platform/glyphs/ft_cache.h"

#include "platform/base/base.h"
#include "platform/faces/faces.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include FT_GASP_H
#include FT_MODULE_H

std::atomic<bool (*)()> freetype_allocation_fails{nullptr};

namespace {

// Per thread, so kept small: an open face costs up to about half a MiB (a
// CJK face's tables, read from its file). Faces are needed only to render a
// glyph the store lacks, for a character map miss and for a face's first gasp
// answer on the thread, so a run's base, fallback and emoji faces are enough;
// a size is made again only to render.
constexpr FT_UInt MAX_FACES = 3;
constexpr FT_UInt MAX_SIZES = 4;
// Only the character maps' nodes count here (the glyphs are the store's).
constexpr FT_ULong MAX_BYTES = 1ul * 1024 * 1024;

// Constant-initialised; changes only when a thread's caches come or go.
std::atomic<int> cache_threads{0};

// Set when FreeType's memory ran out on this thread since the last check:
// its caches report that only as a missing face or glyph. Constant-initialised.
thread_local bool memory_ran_out = false;

bool allocation_fails()
{
    const auto fails = freetype_allocation_fails.load(std::memory_order_relaxed);
    return fails && fails();
}

// Zeroed blocks: FTC_Manager_New (2.12.1) leaves cur_weight unset, and on
// recycled memory the manager then flushes every node on each insertion.
void* zeroed_alloc(FT_Memory, long size)
{
    ++cache_stats.freetype_allocations;
    void* block = allocation_fails() ? nullptr : std::calloc(1, static_cast<std::size_t>(size));
    if (!block)
        memory_ran_out = true;
    return block;
}

void plain_free(FT_Memory, void* block)
{
    std::free(block);
}

void* plain_realloc(FT_Memory, long, long new_size, void* block)
{
    ++cache_stats.freetype_allocations;
    void* moved =
        allocation_fails() ? nullptr : std::realloc(block, static_cast<std::size_t>(new_size));
    if (!moved)
        memory_ran_out = true;
    return moved;
}

FT_Error request_face(FTC_FaceID id, FT_Library library, FT_Pointer, FT_Face* face)
{
    auto* source = static_cast<FaceSource*>(id);
    ++cache_stats.face_opens;
    FT_Error error = open_face_stream(library, *source, face);
    if (error == FT_Err_Out_Of_Memory)
        memory_ran_out = true;
    if (error)
        return error;
    // FreeType opens a face without an optional table it had no memory for;
    // kept, and its tables published, it would draw unlike the font.
    if (memory_ran_out) {
        FT_Done_Face(*face);
        *face = nullptr;
        return FT_Err_Out_Of_Memory;
    }
    // FreeType picks a Unicode map (UCS-4 first) when there is one.
    if (!(*face)->charmap && (*face)->num_charmaps > 0)
        FT_Set_Charmap(*face, (*face)->charmaps[0]);
    publish_face_tables(*source, *face);
    return 0;
}

void release_cache(FtCache* cache)
{
    if (!cache)
        return;
    if (cache->manager) {
        FTC_Manager_Done(cache->manager);
    }
    if (cache->library)
        FT_Done_Library(cache->library);
    if (cache->holds_store) {
        release_memo(cache->memo);
        let_go_glyph_store();
    }
    delete cache;
    cache_threads.fetch_sub(1, std::memory_order_relaxed);
}

FtCache* create_cache()
{
    auto* cache = new (std::nothrow) FtCache{};
    if (!cache)
        return nullptr;
    cache_threads.fetch_add(1, std::memory_order_relaxed);
    cache->memory.alloc = zeroed_alloc;
    cache->memory.free = plain_free;
    cache->memory.realloc = plain_realloc;
    cache->holds_store = hold_glyph_store();
    bool ok = cache->holds_store && !FT_New_Library(&cache->memory, &cache->library);
    if (ok) {
        // It says nothing of a module it could not add for want of memory:
        // the thread would never open a face of that format.
        memory_ran_out = false;
        FT_Add_Default_Modules(cache->library);
        ok = !memory_ran_out;
        FT_Set_Default_Properties(cache->library);
    }
    if (ok) {
        ok = !FTC_Manager_New(cache->library, MAX_FACES, MAX_SIZES, MAX_BYTES, request_face,
                              nullptr, &cache->manager) &&
             !FTC_CMapCache_New(cache->manager, &cache->cmaps);
    }
    if (!ok) {
        release_cache(cache);
        return nullptr;
    }
    return cache;
}

// Constant-initialised and trivially destructible, so that reaching it takes
// no initialisation check.
thread_local FtCache* thread_cache = nullptr;

// Releases the thread's caches when it ends (the main thread's before the
// process's exit handlers run, so before the font catalog goes).
struct CacheRelease {
    ~CacheRelease()
    {
        release_cache(thread_cache);
        thread_cache = nullptr;
    }
};

} // namespace

FtCache* ft_cache()
{
    if (FtCache* cache = thread_cache)
        return cache;
    thread_local CacheRelease release;
    (void)release;
    thread_cache = create_cache();
    return thread_cache;
}

int ft_cache_threads()
{
    return cache_threads.load(std::memory_order_relaxed);
}

bool drop_damaged_faces()
{
    FaceSource* sources[DAMAGED_FACES_MAX];
    bool all = false;
    const int count = take_damaged_faces(sources, &all);
    FtCache* cache = thread_cache;
    if (!cache)
        return count > 0 || all;
    if (all) {
        forget_stored_glyphs(nullptr);
        FTC_Manager_Reset(cache->manager);
    }
    for (int i = 0; !all && i < count; ++i) {
        // A face opened while its file fell short may lack tables it draws
        // with (hinting), and every thread's renders from it went to the store.
        forget_stored_glyphs(sources[i]);
        FTC_Manager_RemoveFaceID(cache->manager, sources[i]);
    }
    const unsigned generation = forgotten_glyphs_generation();
    if (cache->memo_generation == generation)
        return count > 0 || all;
    release_memo(cache->memo);
    cache->memo_generation = generation;
    return true;
}

FT_Error unless_out_of_memory(FT_Error error)
{
    const bool ran_out = memory_ran_out;
    memory_ran_out = false;
    if (error == FT_Err_Out_Of_Memory || ran_out)
        throw std::bad_alloc();
    return error;
}

FT_Error unless_out_of_memory(FaceSource* source, FT_Error error)
{
    FtCache* cache = thread_cache;
    if (cache && (error == FT_Err_Out_Of_Memory || memory_ran_out))
        FTC_Manager_RemoveFaceID(cache->manager, source);
    return unless_out_of_memory(error);
}

namespace {

// A lookup of the face in the thread's caches. When memory ran out meanwhile,
// what they made of the face (a size whose hinting program could not run, a
// character map node) is let go before the call fails.
template <typename Lookup>
FT_Error look_up(FaceSource* source, Lookup lookup)
{
    memory_ran_out = false;
    const FT_Error error = lookup();
    return unless_out_of_memory(source, error);
}

} // namespace

FT_Face lookup_face(FaceSource* source)
{
    FtCache* cache = ft_cache();
    FT_Face face = nullptr;
    if (!cache || look_up(source, [&] {
            return FTC_Manager_LookupFace(cache->manager, source, &face);
        }))
        return nullptr;
    return face;
}

FT_Size lookup_size(FaceSource* source, int ppem)
{
    FtCache* cache = ft_cache();
    if (!cache)
        return nullptr;
    FTC_ScalerRec scaler{};
    scaler.face_id = source;
    scaler.width = static_cast<FT_UInt>(ppem);
    scaler.height = static_cast<FT_UInt>(ppem);
    scaler.pixel = 1;
    FT_Size size = nullptr;
    if (look_up(source, [&] { return FTC_Manager_LookupSize(cache->manager, &scaler, &size); }))
        return nullptr;
    return size;
}

FT_Size lookup_strike_size(FaceSource* source, FT_Pos x_ppem, FT_Pos y_ppem)
{
    FtCache* cache = ft_cache();
    if (!cache)
        return nullptr;
    // 26.6 points at 72 dpi are 26.6 pixels: FreeType then selects the
    // strike of exactly that size.
    FTC_ScalerRec scaler{};
    scaler.face_id = source;
    scaler.width = static_cast<FT_UInt>(x_ppem);
    scaler.height = static_cast<FT_UInt>(y_ppem);
    scaler.pixel = 0;
    scaler.x_res = 72;
    scaler.y_res = 72;
    FT_Size size = nullptr;
    if (look_up(source, [&] { return FTC_Manager_LookupSize(cache->manager, &scaler, &size); }))
        return nullptr;
    return size;
}

FT_UInt lookup_glyph_index(FaceSource* source, FT_UInt32 code_point)
{
    const bool ascii = code_point < 128;
    if (ascii) {
        const FT_UInt known = source->ascii_glyphs[code_point].load(std::memory_order_acquire);
        if (known)
            return known;
    }
    FtCache* cache = ft_cache();
    if (!cache)
        return 0;
    // 0 is also what a failed lookup gives, so only found glyphs are kept.
    // A face that could not open or look up for want of memory is no face
    // without the character: the caller's run would be measured and kept
    // without it.
    FT_UInt glyph = 0;
    look_up(source, [&] {
        glyph = FTC_CMapCache_Lookup(cache->cmaps, source, -1, code_point);
        return FT_Error{0};
    });
    if (ascii)
        source->ascii_glyphs[code_point].store(glyph, std::memory_order_release);
    return glyph;
}

bool face_opens(FaceSource* source)
{
    return source->tables_read.load(std::memory_order_acquire) || lookup_face(source);
}

namespace {

bool gasp_says_mono(FT_Face face, int ppem)
{
    const FT_Int gasp = face ? FT_Get_Gasp(face, static_cast<FT_UInt>(ppem)) : FT_GASP_NO_TABLE;
    return gasp != FT_GASP_NO_TABLE && !(gasp & FT_GASP_DO_GRAY);
}

} // namespace

bool gasp_mono(FaceSource* source, int ppem)
{
    FtCache* cache = ft_cache();
    if (!cache)
        return false;
    if (ppem < 0 || ppem > CACHED_PPEM_MAX)
        return gasp_says_mono(lookup_face(source), ppem);
    // A face's answers sit at its home place or one of the next few, so that
    // faces whose home is the same do not take turns at opening.
    // Records of one size sit a fixed stride apart (under a sanitizer's
    // allocator, a power of two): the address is mixed before it picks.
    constexpr std::size_t slots = sizeof cache->gasp / sizeof cache->gasp[0];
    constexpr std::size_t probes = 8;
    const std::uint64_t mixed =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(source)) * 0x9E3779B97F4A7C15u;
    const std::size_t home = static_cast<std::size_t>(mixed >> 32) % slots;
    GaspSizes* found = nullptr;
    GaspSizes* free_place = nullptr;
    for (std::size_t i = 0; i < probes && !found; ++i) {
        GaspSizes& place = cache->gasp[(home + i) % slots];
        if (place.source == source)
            found = &place;
        else if (!place.source && !free_place)
            free_place = &place;
    }
    if (!found) {
        FT_Face face = lookup_face(source);
        if (!face)
            return false;
        // Past the probes, the home place gives way.
        found = free_place ? free_place : &cache->gasp[home];
        *found = GaspSizes{};
        for (int p = 0; p <= CACHED_PPEM_MAX; ++p)
            if (gasp_says_mono(face, p))
                found->mono[p / 64] |= std::uint64_t{1} << (p % 64);
        found->source = source;
    }
    const GaspSizes& sizes = *found;
    return sizes.mono[ppem / 64] >> (ppem % 64) & 1;
}
