// One lock covers the pool: with the glyph indexes and rendered glyphs kept
// for every thread, a face is lent only for what they lack. Lock order: the
// pool, then the library.
#include "platform/glyphs/face_pool.h"

#include "platform/base/base.h"
#include "platform/glyphs/freetype_memory.h"
#include "platform/glyphs/held_by_threads.h"

#include FT_MODULE_H
#include FT_SIZES_H

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// One idle face a font: a face is lent only for what the process's glyph
// and index stores lack, for part of one call, so threads seldom want the
// same font at the same moment; one that does opens a face of its own (half a
// millisecond for a CJK face) and closes it when done. Four idle faces a font
// kept the faces of the first threads that drew at once, 2.6 MiB for each
// CJK one, for the rest of the process. An idle CJK face keeps 2.5 to 2.7 MiB
// of tables read from its file (its character map and, for CFF, every
// subfont's subroutines) and of its sizes' hinting state, a Latin one a tenth
// of that, and a bold CJK face is a file of its own: 24 MiB keep the regular
// and bold faces of four CJK families with a few Latin ones, where 8 MiB made
// a thread drawing eight faces in turn open one face every third call. Beyond
// the bytes kept, the least recently used go.
constexpr int IDLE_PER_SOURCE = 1;
constexpr std::size_t IDLE_BYTES_MAX = std::size_t{24} << 20;
// Sources whose file the pool holds open, so that a file removed while the
// process runs keeps drawing when a face of it is opened again.
constexpr int KEPT_FILES_MAX = 128;

struct SourceFaces {
    unsigned generation = 0;
    int idle = 0;
    // Faces are opened from a duplicate of it; -1: by the path.
    int kept_file = -1;
};

struct FacePool {
    FT_Library library = nullptr;
    // FreeType asks for a lock around opening and closing the faces of a
    // library that threads share.
    std::mutex library_lock;
    // Guards everything below.
    std::mutex lock;
    unsigned generation = 0;
    std::unordered_map<const FaceSource*, SourceFaces> sources;
    LentFace* newest = nullptr;
    LentFace* oldest = nullptr;
    std::size_t idle_bytes = 0;
    int kept_files = 0;
};

// Constant-initialised: made by the first holder, released at unload or exit
// once no thread holds it.
HeldByThreads<FacePool> held_pool;

void close_face(FacePool& pool, LentFace* face)
{
    {
        std::lock_guard<std::mutex> guard(pool.library_lock);
        FT_Done_Face(face->face);
    }
    delete face;
}

// Under the pool's lock: the idle face taken off the list.
void unlink_idle(FacePool& pool, LentFace* face)
{
    (face->newer ? face->newer->older : pool.newest) = face->older;
    (face->older ? face->older->newer : pool.oldest) = face->newer;
    face->newer = face->older = nullptr;
    pool.idle_bytes -= face->bytes;
    const auto found = pool.sources.find(face->source);
    if (found != pool.sources.end())
        --found->second.idle;
}

// Under the pool's lock: the idle faces of source (of every source when
// null) closed.
void close_idle(FacePool& pool, const FaceSource* source)
{
    for (LentFace* face = pool.newest; face;) {
        LentFace* older = face->older;
        if (!source || face->source == source) {
            unlink_idle(pool, face);
            close_face(pool, face);
        }
        face = older;
    }
}

// Under the pool's lock: the file to open the source's faces from, opened
// once while the bound allows.
int kept_file(FacePool& pool, const FaceSource& source, SourceFaces& faces)
{
    if (faces.kept_file < 0 && pool.kept_files < KEPT_FILES_MAX) {
        faces.kept_file = open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (faces.kept_file >= 0)
            ++pool.kept_files;
    }
    return faces.kept_file;
}

// Under the library lock. The caller cleared the thread's memory flag.
FT_Error open_face(FT_Library library, FaceSource& source, FT_Face* face, int file)
{
    ++cache_stats.face_opens;
    const FT_Error error = open_face_stream(library, source, face, file);
    if (error == FT_Err_Out_Of_Memory)
        note_memory_ran_out();
    if (error)
        return error;
    // FreeType opens a face without an optional table it had no memory for;
    // kept, and its tables published, it would draw unlike the font.
    if (memory_ran_out()) {
        FT_Done_Face(*face);
        *face = nullptr;
        return FT_Err_Out_Of_Memory;
    }
    // FreeType picks a Unicode map (UCS-4 first) when there is one.
    if (!(*face)->charmap && (*face)->num_charmaps > 0)
        FT_Set_Charmap(*face, (*face)->charmaps[0]);
    publish_face_tables(source, *face);
    return 0;
}

FacePool* create_pool()
{
    auto* pool = new (std::nothrow) FacePool{};
    if (!pool)
        return nullptr;
    const bool ran_out_before = memory_ran_out();
    clear_memory_ran_out();
    bool ok = !FT_New_Library(freetype_memory(), &pool->library);
    if (ok) {
        // It says nothing of a module it could not add for want of memory:
        // no face of that format would ever open.
        FT_Add_Default_Modules(pool->library);
        ok = !memory_ran_out();
        FT_Set_Default_Properties(pool->library);
    }
    if (ran_out_before)
        note_memory_ran_out();
    if (!ok) {
        if (pool->library)
            FT_Done_Library(pool->library);
        delete pool;
        return nullptr;
    }
    return pool;
}

void close_idle_faces(FacePool& pool)
{
    std::lock_guard<std::mutex> guard(pool.lock);
    close_idle(pool, nullptr);
}

void destroy_pool(FacePool* pool)
{
    for (const auto& entry : pool->sources)
        if (entry.second.kept_file >= 0)
            close(entry.second.kept_file);
    FT_Done_Library(pool->library);
    delete pool;
}

// At unload or exit. The thread calling exit() has given its faces back
// already; another thread still holding the pool may be using a face now,
// so then only the idle faces go.
void release_pool()
{
    release_held(held_pool, close_idle_faces, destroy_pool);
}

} // namespace

bool hold_face_pool()
{
    return hold(held_pool, create_pool, release_pool);
}

void let_go_face_pool()
{
    let_go(held_pool);
}

// A holder made or found the pool under its mutex, and it stays while held.
FT_Library face_pool_library()
{
    return held_pool.object ? held_pool.object->library : nullptr;
}

LentFace* lend_face(FaceSource* source, FT_Error* error)
{
    FacePool& pool = *held_pool.object;
    unsigned pool_generation = 0;
    unsigned source_generation = 0;
    int file = -1;
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        SourceFaces* faces = nullptr;
        try {
            faces = &pool.sources[source];
        } catch (const std::bad_alloc&) {
            note_memory_ran_out();
            *error = FT_Err_Out_Of_Memory;
            return nullptr;
        }
        if (faces->idle > 0)
            for (LentFace* face = pool.newest; face; face = face->older)
                if (face->source == source) {
                    unlink_idle(pool, face);
                    return face;
                }
        pool_generation = pool.generation;
        source_generation = faces->generation;
        file = kept_file(pool, *source, *faces);
    }
    auto* lent = new (std::nothrow) LentFace{};
    if (!lent) {
        note_memory_ran_out();
        *error = FT_Err_Out_Of_Memory;
        return nullptr;
    }
    lent->source = source;
    lent->pool_generation = pool_generation;
    lent->source_generation = source_generation;
    FT_Error opened;
    const std::size_t asked = freetype_bytes_asked();
    {
        std::lock_guard<std::mutex> guard(pool.library_lock);
        const LargeBlocksMapped tables_mapped;
        opened = open_face(pool.library, *source, &lent->face, file);
    }
    lent->bytes = freetype_bytes_asked() - asked;
    if (opened) {
        delete lent;
        *error = opened;
        return nullptr;
    }
    return lent;
}

void give_back_face(LentFace* face)
{
    if (!face)
        return;
    FacePool& pool = *held_pool.object;
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        const auto found = pool.sources.find(face->source);
        if (!face->spoiled && face->bytes <= IDLE_BYTES_MAX && found != pool.sources.end() &&
            face->pool_generation == pool.generation &&
            face->source_generation == found->second.generation &&
            found->second.idle < IDLE_PER_SOURCE) {
            face->older = pool.newest;
            face->newer = nullptr;
            (pool.newest ? pool.newest->newer : pool.oldest) = face;
            pool.newest = face;
            pool.idle_bytes += face->bytes;
            ++found->second.idle;
            while (pool.idle_bytes > IDLE_BYTES_MAX) {
                LentFace* oldest = pool.oldest;
                unlink_idle(pool, oldest);
                close_face(pool, oldest);
            }
            return;
        }
    }
    close_face(pool, face);
}

void retire_faces(const FaceSource* source)
{
    FacePool* pool = held_pool.object;
    if (!pool)
        return;
    std::lock_guard<std::mutex> guard(pool->lock);
    if (!source) {
        ++pool->generation;
    } else {
        const auto found = pool->sources.find(source);
        if (found != pool->sources.end())
            ++found->second.generation;
    }
    close_idle(*pool, source);
}

void forget_face_source(const FaceSource* source)
{
    FacePool* pool = held_pool.object;
    if (!pool)
        return;
    std::lock_guard<std::mutex> guard(pool->lock);
    close_idle(*pool, source);
    const auto found = pool->sources.find(source);
    if (found == pool->sources.end())
        return;
    if (found->second.kept_file >= 0) {
        close(found->second.kept_file);
        --pool->kept_files;
    }
    pool->sources.erase(found);
}

FT_Size lent_face_size(LentFace* face, SizeRequest request, FT_Error* error)
{
    FT_Size size = nullptr;
    int found = 0;
    while (found < face->size_count) {
        const SizeRequest& made = face->size_requests[found];
        if (made.width == request.width && made.height == request.height &&
            made.pixels == request.pixels)
            break;
        ++found;
    }
    if (found < face->size_count) {
        size = face->sizes[found];
    } else {
        // Made as FreeType's cache manager makes one; what it takes (hinting
        // state) counts with the face.
        const std::size_t asked = freetype_bytes_asked();
        FT_Error made = FT_New_Size(face->face, &size);
        if (!made) {
            FT_Activate_Size(size);
            made = request.pixels
                       ? FT_Set_Pixel_Sizes(face->face, request.width, request.height)
                       : FT_Set_Char_Size(face->face, static_cast<FT_F26Dot6>(request.width),
                                          static_cast<FT_F26Dot6>(request.height), 72, 72);
            if (made) {
                FT_Done_Size(size);
                size = nullptr;
            }
        }
        face->bytes += freetype_bytes_asked() - asked;
        if (made) {
            *error = made;
            return nullptr;
        }
        if (face->size_count == LENT_FACE_SIZES_MAX)
            FT_Done_Size(face->sizes[--face->size_count]);
        found = face->size_count++;
    }
    for (int i = found; i > 0; --i) {
        face->sizes[i] = face->sizes[i - 1];
        face->size_requests[i] = face->size_requests[i - 1];
    }
    face->sizes[0] = size;
    face->size_requests[0] = request;
    FT_Activate_Size(size);
    return size;
}
