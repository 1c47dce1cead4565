#include "platform/glyphs/freetype_memory.h"

#include "platform/base/base.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

std::atomic<bool (*)()> freetype_allocation_fails{nullptr};

namespace {

// Constant-initialised, per thread: each thread asks about its own work.
thread_local bool ran_out = false;
thread_local std::size_t bytes_asked = 0;
thread_local bool large_blocks_mapped = false;

// Below this, a block stays in the heap even while a face opens: a face's
// large tables are what leave holes, and a mapping costs a page at least.
constexpr std::size_t MAPPED_BLOCK_BYTES = std::size_t{32} * 1024;

// Every block starts with one: FreeType gives no size when it frees.
struct alignas(alignof(std::max_align_t)) BlockHead {
    std::size_t bytes; // the block's, the head not counted
    bool mapped;
};

bool maps(std::size_t bytes)
{
    return large_blocks_mapped && bytes >= MAPPED_BLOCK_BYTES;
}

void* new_block(std::size_t bytes)
{
    if (bytes > SIZE_MAX - sizeof(BlockHead))
        return nullptr;
    const std::size_t whole = sizeof(BlockHead) + bytes;
    const bool mapped = maps(bytes);
    void* memory = nullptr;
    if (mapped) {
        memory = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            memory = nullptr;
    } else {
        memory = std::malloc(whole);
    }
    if (!memory)
        return nullptr;
    auto* head = static_cast<BlockHead*>(memory);
    *head = {bytes, mapped};
    return head + 1;
}

BlockHead* head_of(void* block)
{
    return static_cast<BlockHead*>(block) - 1;
}

void delete_block(void* block)
{
    if (!block)
        return;
    BlockHead* head = head_of(block);
    if (head->mapped)
        munmap(head, sizeof(BlockHead) + head->bytes);
    else
        std::free(head);
}

void* resized_block(void* block, std::size_t bytes)
{
    if (!block)
        return new_block(bytes);
    BlockHead* head = head_of(block);
    if (!head->mapped && !maps(bytes)) {
        if (bytes > SIZE_MAX - sizeof(BlockHead))
            return nullptr;
        auto* moved = static_cast<BlockHead*>(std::realloc(head, sizeof(BlockHead) + bytes));
        if (!moved)
            return nullptr;
        moved->bytes = bytes;
        return moved + 1;
    }
    void* moved = new_block(bytes);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, std::min(head->bytes, bytes));
    delete_block(block);
    return moved;
}

bool allocation_fails()
{
    const auto fails = freetype_allocation_fails.load(std::memory_order_relaxed);
    return fails && fails();
}

void* counted_alloc(FT_Memory, long size)
{
    ++cache_stats.freetype_allocations;
    bytes_asked += static_cast<std::size_t>(size);
    void* block = allocation_fails() ? nullptr : new_block(static_cast<std::size_t>(size));
    if (!block)
        ran_out = true;
    return block;
}

void counted_free(FT_Memory, void* block)
{
    delete_block(block);
}

void* counted_realloc(FT_Memory, long old_size, long new_size, void* block)
{
    ++cache_stats.freetype_allocations;
    if (new_size > old_size)
        bytes_asked += static_cast<std::size_t>(new_size - old_size);
    void* moved =
        allocation_fails() ? nullptr : resized_block(block, static_cast<std::size_t>(new_size));
    if (!moved)
        ran_out = true;
    return moved;
}

// Constant-initialised; FreeType only reads it.
FT_MemoryRec_ memory_record{nullptr, counted_alloc, counted_free, counted_realloc};

} // namespace

FT_Memory freetype_memory()
{
    return &memory_record;
}

LargeBlocksMapped::LargeBlocksMapped() : was(large_blocks_mapped)
{
    large_blocks_mapped = true;
}

LargeBlocksMapped::~LargeBlocksMapped()
{
    large_blocks_mapped = was;
}

bool freetype_block_mapped(void* block)
{
    return block && head_of(block)->mapped;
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
