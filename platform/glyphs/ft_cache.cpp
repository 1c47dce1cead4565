// What each thread keeps of the faces it drew with, and the faces it
// borrows from the process's pool for the length of a call.
#include "platform/glyphs/ft_cache.h"

#include "platform/base/base.h"
#include "platform/faces/faces.h"

#include <atomic>
#include <new>

#include FT_GASP_H

namespace {

// Constant-initialised; changes only when a thread's caches come or go.
std::atomic<int> cache_threads{0};

// Constant-initialised: how deep the thread is in platform calls.
thread_local int calls_in_progress = 0;

void give_back(FtCache* cache, int index)
{
    give_back_face(cache->held[index]);
    const int count = cache->held_count < HELD_FACES_MAX ? cache->held_count : HELD_FACES_MAX;
    for (int i = index + 1; i < count; ++i)
        cache->held[i - 1] = cache->held[i];
    cache->held_count = count - 1;
}

void give_back_all(FtCache* cache)
{
    while (cache->held_count > 0)
        give_back(cache, cache->held_count - 1);
}

// The thread's lent face of source, closed when given back if spoiled.
void give_back_held(FtCache* cache, const FaceSource* source, bool spoiled)
{
    for (int i = 0; i < cache->held_count; ++i)
        if (cache->held[i]->source == source) {
            cache->held[i]->spoiled = cache->held[i]->spoiled || spoiled;
            give_back(cache, i);
            return;
        }
}

// The face of source the thread holds, or one lent now; the least recently
// used goes back when the thread would hold too many.
LentFace* held_face(FtCache* cache, FaceSource* source, FT_Error* error)
{
    int found = 0;
    while (found < cache->held_count && cache->held[found]->source != source)
        ++found;
    LentFace* face = nullptr;
    if (found < cache->held_count) {
        face = cache->held[found];
    } else {
        face = lend_face(source, error);
        if (!face)
            return nullptr;
        if (cache->held_count == HELD_FACES_MAX)
            give_back(cache, HELD_FACES_MAX - 1);
        found = cache->held_count++;
    }
    for (int i = found; i > 0; --i)
        cache->held[i] = cache->held[i - 1];
    cache->held[0] = face;
    return face;
}

void forget_thread_glyph_indexes(FtCache* cache, const FaceSource* source)
{
    for (KnownGlyphIndex& known : cache->glyph_indexes)
        if (!source || known.source == source)
            known = KnownGlyphIndex{};
}

void release_cache(FtCache* cache)
{
    if (!cache)
        return;
    give_back_all(cache);
    if (cache->holds_pool)
        let_go_face_pool();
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
    cache->holds_store = hold_glyph_store();
    cache->holds_pool = cache->holds_store && hold_face_pool();
    if (!cache->holds_pool) {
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

FacesInUse::FacesInUse()
{
    ++calls_in_progress;
}

FacesInUse::~FacesInUse()
{
    if (--calls_in_progress == 0 && thread_cache)
        give_back_all(thread_cache);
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
        retire_faces(nullptr);
        give_back_all(cache);
    }
    for (int i = 0; !all && i < count; ++i) {
        // A face opened while its file fell short may lack tables it draws
        // with (hinting), and every thread's renders from it went to the store.
        forget_stored_glyphs(sources[i]);
        forget_glyph_indexes(sources[i]->glyph_indexes);
        retire_faces(sources[i]);
        give_back_held(cache, sources[i], false);
    }
    const unsigned generation = forgotten_glyphs_generation();
    if (cache->memo_generation == generation)
        return count > 0 || all;
    release_memo(cache->memo);
    forget_thread_glyph_indexes(cache, nullptr);
    cache->memo_generation = generation;
    return true;
}

void forget_faces(FaceSource* source)
{
    if (FtCache* cache = thread_cache) {
        give_back_held(cache, source, false);
        forget_thread_glyph_indexes(cache, source);
    }
    forget_face_source(source);
}

FT_Error unless_out_of_memory(FT_Error error)
{
    const bool ran_out = memory_ran_out();
    clear_memory_ran_out();
    if (error == FT_Err_Out_Of_Memory || ran_out)
        throw std::bad_alloc();
    return error;
}

FT_Error unless_out_of_memory(FaceSource* source, FT_Error error)
{
    FtCache* cache = thread_cache;
    if (cache && (error == FT_Err_Out_Of_Memory || memory_ran_out()))
        give_back_held(cache, source, true);
    return unless_out_of_memory(error);
}

namespace {

// A lookup of the face in the thread's caches. When memory ran out meanwhile,
// the face (a size whose hinting program could not run) is closed before the
// call fails.
template <typename Lookup>
FT_Error look_up(FaceSource* source, Lookup lookup)
{
    clear_memory_ran_out();
    const FT_Error error = lookup();
    return unless_out_of_memory(source, error);
}

} // namespace

FT_Face lookup_face(FaceSource* source)
{
    FtCache* cache = ft_cache();
    LentFace* face = nullptr;
    if (!cache || look_up(source, [&] {
            FT_Error error = 0;
            face = held_face(cache, source, &error);
            return error;
        }))
        return nullptr;
    return face->face;
}

namespace {

FT_Size lookup_requested_size(FaceSource* source, SizeRequest request)
{
    FtCache* cache = ft_cache();
    if (!cache)
        return nullptr;
    FT_Size size = nullptr;
    if (look_up(source, [&] {
            FT_Error error = 0;
            LentFace* face = held_face(cache, source, &error);
            if (face)
                size = lent_face_size(face, request, &error);
            return error;
        }))
        return nullptr;
    return size;
}

std::size_t glyph_index_slot(const FaceSource* source, FT_UInt32 code_point)
{
    const std::uint64_t mixed =
        (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(source)) ^ code_point) *
        0x9E3779B97F4A7C15u;
    return static_cast<std::size_t>(mixed >> 40) % KNOWN_GLYPH_INDEXES;
}

} // namespace

FT_Size lookup_size(FaceSource* source, int ppem)
{
    return lookup_requested_size(
        source, {static_cast<FT_UInt>(ppem), static_cast<FT_UInt>(ppem), true});
}

FT_Size lookup_strike_size(FaceSource* source, FT_Pos x_ppem, FT_Pos y_ppem)
{
    // 26.6 points at 72 dpi are 26.6 pixels: FreeType then selects the
    // strike of exactly that size.
    return lookup_requested_size(
        source, {static_cast<FT_UInt>(x_ppem), static_cast<FT_UInt>(y_ppem), false});
}

FT_UInt lookup_glyph_index(FaceSource* source, FT_UInt32 code_point)
{
    const long shared = known_glyph_index(source->glyph_indexes, code_point);
    if (shared >= 0)
        return static_cast<FT_UInt>(shared);
    FtCache* cache = ft_cache();
    if (!cache)
        return 0;
    // Beyond the plane that every thread's table covers, the thread's own.
    KnownGlyphIndex& known = cache->glyph_indexes[glyph_index_slot(source, code_point)];
    if (known.source == source && known.code_point == code_point)
        return known.glyph;
    // A face that could not open or look up for want of memory is no face
    // without the character: the caller's run would be measured and kept
    // without it.
    FT_UInt glyph = 0;
    bool found = false;
    look_up(source, [&] {
        FT_Error error = 0;
        if (LentFace* face = held_face(cache, source, &error)) {
            glyph = face->face->num_charmaps > 0 ? FT_Get_Char_Index(face->face, code_point) : 0;
            found = true;
        }
        return error;
    });
    if (found) {
        keep_glyph_index(source->glyph_indexes, code_point, glyph);
        known = KnownGlyphIndex{source, code_point, glyph};
    }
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
