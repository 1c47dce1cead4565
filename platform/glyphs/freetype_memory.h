// FreeType's allocator: the allocations counted, made to fail in tests, and
// a flag per thread for when memory ran out, which FreeType reports in places
// only as a missing face, table or glyph.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cstddef>

// Set by tests that make FreeType's allocations fail: when it gives true, the
// allocation at hand fails. Null in use; constant-initialised, atomic, set
// before any thread draws.
extern std::atomic<bool (*)()> freetype_allocation_fails;

// The allocator record of the process's FreeType library.
FT_Memory freetype_memory();

// While one lives on a thread, FreeType's blocks of 32 KiB and more made on
// that thread are pages mapped for each alone. Faces are the process's: one
// opened by a thread, its tables in that thread's heap, may close on another
// at any time, leaving holes of megabytes the heap keeps and can fill only in
// part. Opening faces is rare enough for the mappings' cost.
struct LargeBlocksMapped {
    LargeBlocksMapped();
    ~LargeBlocksMapped();
    LargeBlocksMapped(const LargeBlocksMapped&) = delete;
    LargeBlocksMapped& operator=(const LargeBlocksMapped&) = delete;
    bool was;
};

// Whether a block FreeType's allocator made is such a mapping.
bool freetype_block_mapped(void* block);

// What FreeType has asked for on the calling thread so far, in bytes (frees
// not counted): what a face opening takes is the difference.
std::size_t freetype_bytes_asked();

// Whether an allocation failed on the calling thread since it was cleared.
bool memory_ran_out();
void clear_memory_ran_out();
void note_memory_ran_out();
