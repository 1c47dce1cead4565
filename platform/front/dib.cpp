// CreateDIBSection for 32-bit BI_RGB bitmaps. The pixel memory is writable
// and readable, its first contents unspecified: Windows hands out zeroed
// pages, but every caller here fills a bitmap before it reads it.
#include "platform/front/handles.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Windows (32-bit process) created 512 MiB and refused 768 MiB; the limit also
// keeps width * height * 4 inside 32 bits for the callers.
constexpr std::int64_t DIB_BYTES_MAX = std::int64_t{512} * 1024 * 1024;
constexpr DWORD HEADER_BYTES = 40;

// Text is drawn call after call into bitmaps of similar sizes: the memory of
// the last deleted bitmap is kept for the next one, as an OS keeps freed
// pages at hand, instead of going back to the allocator (and its fresh pages)
// each time. Larger blocks are given back at once.
constexpr std::size_t SPARE_BYTES_MAX = std::size_t{64} * 1024 * 1024;

// Each thread keeps its own block, freed when the thread ends.
struct SpareMemory {
    std::uint8_t* block = nullptr;
    ~SpareMemory() { std::free(block); }
};

thread_local SpareMemory spare;

// Bitmaps of this size and more are walked row by row across many pages: in
// huge pages (where the system has them) that takes far fewer TLB misses.
constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} * 1024 * 1024;

std::uint8_t* new_memory(std::size_t bytes)
{
    if (bytes < HUGE_PAGE_BYTES)
        return static_cast<std::uint8_t*>(std::malloc(bytes));
    const std::size_t whole_pages =
        (bytes + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
    void* memory = std::aligned_alloc(HUGE_PAGE_BYTES, whole_pages);
    // Only advice: without huge pages the memory is as good.
    if (memory)
        madvise(memory, whole_pages, MADV_HUGEPAGE);
    return static_cast<std::uint8_t*>(memory);
}

// The spare block when it is large enough, else a new one.
std::uint8_t* take_memory(std::size_t bytes)
{
    SpareMemory& own = spare;
    if (own.block && malloc_usable_size(own.block) >= bytes) {
        std::uint8_t* memory = own.block;
        own.block = nullptr;
        return memory;
    }
    return new_memory(bytes);
}

void give_back(std::uint8_t* memory)
{
    if (!memory)
        return;
    if (malloc_usable_size(memory) > SPARE_BYTES_MAX) {
        std::free(memory);
        return;
    }
    // The newest block is the likelier size of the next bitmap.
    SpareMemory& own = spare;
    std::free(own.block);
    own.block = memory;
}

} // namespace

void destroy_bitmap(BitmapRecord* bitmap)
{
    bitmap->header.kind = ObjectKind::dead;
    give_back(bitmap->bits);
    delete bitmap;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD offset)
{
    (void)dc;
    (void)usage;
    (void)offset;
    if (bits)
        *bits = nullptr;
    if (!info || section)
        return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < HEADER_BYTES || header.biPlanes != 1 || header.biBitCount != 32 ||
        header.biCompression != BI_RGB)
        return nullptr;
    // 64-bit arithmetic: the product of two 32-bit values, and -INT32_MIN.
    const std::int64_t width = header.biWidth;
    const std::int64_t height = header.biHeight < 0 ? -std::int64_t{header.biHeight}
                                                    : std::int64_t{header.biHeight};
    if (width <= 0 || height == 0)
        return nullptr;
    if (width > DIB_BYTES_MAX / 4 / height)
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(width * height * 4);

    std::uint8_t* memory = take_memory(bytes);
    if (!memory)
        return nullptr;
    auto* bitmap = new (std::nothrow) BitmapRecord{new_header(ObjectKind::bitmap),
                                                   static_cast<int>(width),
                                                   static_cast<int>(height),
                                                   header.biHeight < 0, memory, false, 0, 0, 0};
    if (!bitmap) {
        give_back(memory);
        return nullptr;
    }
    register_object(&bitmap->header);
    if (bits)
        *bits = memory;
    return reinterpret_cast<HBITMAP>(bitmap);
}

BOOL platform_fill_bitmap(HDC dc, DWORD value)
{
    DcRecord* record = dc_record(dc);
    BitmapRecord* bitmap = record ? record->bitmap : nullptr;
    if (!bitmap || !bitmap->bits)
        return FALSE;
    bitmap->lazy = true;
    bitmap->fill = value;
    bitmap->held_y0 = 0;
    bitmap->held_y1 = 0;
    return TRUE;
}

BOOL platform_drawn_rows(HDC dc, int* first, int* last)
{
    DcRecord* record = dc_record(dc);
    const BitmapRecord* bitmap = record ? record->bitmap : nullptr;
    if (!bitmap || !bitmap->lazy || !first || !last)
        return FALSE;
    const bool none = bitmap->held_y0 >= bitmap->held_y1;
    *first = none ? 0 : bitmap->top_down ? bitmap->held_y0 : bitmap->height - bitmap->held_y1;
    *last = none ? 0 : bitmap->top_down ? bitmap->held_y1 : bitmap->height - bitmap->held_y0;
    return TRUE;
}
