#include "platform/glyphs/freetype_memory.h"

#include "platform/base/base.h"

#include <cstdlib>

std::atomic<bool (*)()> freetype_allocation_fails{nullptr};

namespace {

// Constant-initialised, per thread: each thread asks about its own work.
thread_local bool ran_out = false;
thread_local std::size_t bytes_asked = 0;

bool allocation_fails()
{
    const auto fails = freetype_allocation_fails.load(std::memory_order_relaxed);
    return fails && fails();
}

void* counted_alloc(FT_Memory, long size)
{
    ++cache_stats.freetype_allocations;
    bytes_asked += static_cast<std::size_t>(size);
    void* block = allocation_fails() ? nullptr : std::malloc(static_cast<std::size_t>(size));
    if (!block)
        ran_out = true;
    return block;
}

void plain_free(FT_Memory, void* block)
{
    std::free(block);
}

void* counted_realloc(FT_Memory, long old_size, long new_size, void* block)
{
    ++cache_stats.freetype_allocations;
    if (new_size > old_size)
        bytes_asked += static_cast<std::size_t>(new_size - old_size);
    void* moved =
        allocation_fails() ? nullptr : std::realloc(block, static_cast<std::size_t>(new_size));
    if (!moved)
        ran_out = true;
    return moved;
}

// Constant-initialised; FreeType only reads it.
FT_MemoryRec_ memory_record{nullptr, counted_alloc, plain_free, counted_realloc};

} // namespace

FT_Memory freetype_memory()
{
    return &memory_record;
}

std::size_t freetype_bytes_asked()
{
    return bytes_asked;
}

bool memory_ran_out()
{
    return ran_out;
}

void clear_memory_ran_out()
{
    ran_out = false;
}

void note_memory_ran_out()
{
    ran_out = true;
}
