// CreateDIBSection for 32-bit BI_RGB bitmaps. The pixel memory is writable
// and readable, its first contents unspecified: Windows hands out zeroed
// pages, but every caller here fills a bitmap before it reads it.
#include "platform/front/handles.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

// Windows (32-bit process) created 512 MiB and refused 768 MiB; the limit also
// keeps width * height * 4 inside 32 bits for the callers.
constexpr std::int64_t DIB_BYTES_MAX = std::int64_t{512} * 1024 * 1024;
constexpr DWORD HEADER_BYTES = 40;

// Text is drawn call after call into bitmaps of similar sizes: the memory of
// deleted bitmaps is kept for the next ones, as an OS keeps freed pages at
// hand, instead of going back to the allocator (and its fresh pages) each
// time. Mapped blocks (from MAPPED_BYTES_MIN on) go to one pool for the
// process, not to each thread: at most SPARE_BLOCKS blocks and
// SPARE_BYTES_MAX bytes in all, whatever the number of threads, under a lock
// taken twice a bitmap, enough for 8 threads drawing the largest common
// bitmaps (a few MiB) at once, where each thread once kept up to 64 MiB of
// its own. Anything beyond goes back to the system at once. Each thread keeps
// one small block (below 128 KiB) of its own.
constexpr std::size_t SPARE_BLOCKS = 16;
constexpr std::size_t SPARE_BYTES_MAX = std::size_t{64} * 1024 * 1024;

struct SpareBlock {
    std::uint8_t* block;
    std::size_t bytes;
};

// Constant-initialised, guarded by spare_mutex; newest last. Emptied at
// unload or exit, after which blocks are given back at once.
std::mutex spare_mutex;
SpareBlock spare_blocks[SPARE_BLOCKS] = {};
std::size_t spare_count = 0;
std::size_t spare_bytes = 0;
bool spare_exit_handler = false;
bool spare_released = false;

// Blocks from this size on are mapped, not allocated, so that their pages
// leave with them instead of staying in an allocator's arena: glibc's own
// default threshold, which its dynamic raise would otherwise defeat.
constexpr std::size_t MAPPED_BYTES_MIN = std::size_t{128} * 1024;
constexpr std::size_t PAGE_BYTES = 4096;

// Bitmaps of this size and more are walked row by row across many pages: in
// huge pages (where the system has them) that takes far fewer TLB misses.
constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} * 1024 * 1024;

SpareBlock new_memory(std::size_t bytes)
{
    if (bytes < MAPPED_BYTES_MIN) {
        // Counted as asked for: below MAPPED_BYTES_MIN tells it from a mapping.
        auto* memory = static_cast<std::uint8_t*>(std::malloc(bytes));
        return {memory, memory ? bytes : 0};
    }
    const bool huge = bytes >= HUGE_PAGE_BYTES;
    const std::size_t unit = huge ? HUGE_PAGE_BYTES : PAGE_BYTES;
    const std::size_t whole_pages = (bytes + unit - 1) / unit * unit;
    // One huge page more, to start on a huge page's boundary.
    const std::size_t mapped = huge ? whole_pages + HUGE_PAGE_BYTES : whole_pages;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        return {nullptr, 0};
    if (!huge)
        return {static_cast<std::uint8_t*>(map), whole_pages};
    const auto start = reinterpret_cast<std::uintptr_t>(map);
    const std::uintptr_t aligned = (start + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
    if (aligned > start)
        munmap(map, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + whole_pages)
        munmap(reinterpret_cast<void*>(aligned + whole_pages), end - aligned - whole_pages);
    auto* memory = reinterpret_cast<std::uint8_t*>(aligned);
    // Only advice: without huge pages the memory is as good.
    madvise(memory, whole_pages, MADV_HUGEPAGE);
    return {memory, whole_pages};
}

void free_memory(SpareBlock memory)
{
    if (!memory.block)
        return;
    if (memory.bytes < MAPPED_BYTES_MIN)
        std::free(memory.block);
    else
        munmap(memory.block, memory.bytes);
}

void release_spare()
{
    std::lock_guard<std::mutex> guard(spare_mutex);
    spare_released = true;
    for (std::size_t i = 0; i < spare_count; ++i)
        free_memory(spare_blocks[i]);
    spare_count = 0;
    spare_bytes = 0;
}

// Each thread keeps the last small (allocated) block it gave back, freed
// when the thread ends: small bitmaps, drawn most often, take no lock. After
// the thread's release, blocks go back at once.
struct SmallSpare {
    SpareBlock memory;
    ThreadKeeping keeping;
};

thread_local SmallSpare small_spare = {};

struct SmallSpareRelease {
    ~SmallSpareRelease()
    {
        std::free(small_spare.memory.block);
        small_spare.memory = {};
        small_spare.keeping.released = true;
    }
};

// The thread's small block or the pool's smallest block large enough, else a
// new one.
SpareBlock take_memory(std::size_t bytes)
{
    if (bytes < MAPPED_BYTES_MIN) {
        SmallSpare& own = small_spare;
        if (own.memory.block && own.memory.bytes >= bytes) {
            const SpareBlock taken = own.memory;
            own.memory = {};
            return taken;
        }
        return new_memory(bytes);
    }
    {
        std::lock_guard<std::mutex> guard(spare_mutex);
        std::size_t best = spare_count;
        for (std::size_t i = 0; i < spare_count; ++i)
            if (spare_blocks[i].bytes >= bytes &&
                (best == spare_count || spare_blocks[i].bytes < spare_blocks[best].bytes))
                best = i;
        if (best < spare_count) {
            const SpareBlock taken = spare_blocks[best];
            for (std::size_t i = best + 1; i < spare_count; ++i)
                spare_blocks[i - 1] = spare_blocks[i];
            --spare_count;
            spare_bytes -= taken.bytes;
            return taken;
        }
    }
    return new_memory(bytes);
}

// A small block as the thread's spare; a mapped one as the pool's newest, the
// oldest going to make room; blocks larger than the whole pool go at once.
void give_back(SpareBlock memory)
{
    if (!memory.block)
        return;
    if (memory.bytes < MAPPED_BYTES_MIN) {
        // The newest block is the likelier size of the next bitmap.
        SmallSpare& own = small_spare;
        std::free(own.memory.block);
        own.memory = {};
        if (may_keep<SmallSpareRelease>(own.keeping))
            own.memory = memory;
        else
            std::free(memory.block);
        return;
    }
    SpareBlock dropped[SPARE_BLOCKS] = {};
    std::size_t dropped_count = 0;
    bool kept = false;
    {
        std::lock_guard<std::mutex> guard(spare_mutex);
        if (!spare_released && memory.bytes <= SPARE_BYTES_MAX) {
            if (!spare_exit_handler) {
                spare_exit_handler = true;
                std::atexit(release_spare);
            }
            while (spare_count > 0 &&
                   (spare_count == SPARE_BLOCKS || spare_bytes + memory.bytes > SPARE_BYTES_MAX)) {
                dropped[dropped_count++] = spare_blocks[0];
                spare_bytes -= spare_blocks[0].bytes;
                for (std::size_t i = 1; i < spare_count; ++i)
                    spare_blocks[i - 1] = spare_blocks[i];
                --spare_count;
            }
            spare_blocks[spare_count++] = memory;
            spare_bytes += memory.bytes;
            kept = true;
        }
    }
    // Freed outside the lock: unmapping takes time.
    for (std::size_t i = 0; i < dropped_count; ++i)
        free_memory(dropped[i]);
    if (!kept)
        free_memory(memory);
}

// A bitmap record over bytes of spare memory; channel -1 for 32-bit pixels.
HBITMAP new_bitmap(int width, int height, bool top_down, int channel, std::size_t bytes,
                   void** bits)
{
    const SpareBlock memory = take_memory(bytes);
    if (!memory.block)
        return nullptr;
    BitmapRecord* bitmap = new_bitmap_record();
    if (!bitmap) {
        give_back(memory);
        return nullptr;
    }
    *bitmap = BitmapRecord{new_header(ObjectKind::bitmap), width, height, top_down, memory.block,
                           false, 0, 0, 0, memory.bytes};
    bitmap->channel = channel;
    register_object(&bitmap->header);
    if (bits)
        *bits = memory.block;
    return reinterpret_cast<HBITMAP>(bitmap);
}

} // namespace

void release_bitmap_memory(BitmapRecord* bitmap)
{
    bitmap->header.kind = ObjectKind::dead;
    give_back({bitmap->bits, bitmap->bits_bytes});
    bitmap->bits = nullptr;
    bitmap->bits_bytes = 0;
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
    return new_bitmap(static_cast<int>(width), static_cast<int>(height), header.biHeight < 0,
                      -1, static_cast<std::size_t>(width * height * 4), bits);
}

HBITMAP platform_create_sample_plane(int width, int height, int channel, void** bits)
{
    if (bits)
        *bits = nullptr;
    // The DIB it stands for must be one CreateDIBSection makes: a plane is
    // refused where the DIB would be.
    if (width <= 0 || height <= 0 || channel < 0 || channel > 2 ||
        width > DIB_BYTES_MAX / 4 / height)
        return nullptr;
    // Top-down, unlike the DIB: rows in the output's order, so that a plane
    // as wide as the output converts in one pass.
    return new_bitmap(width, height, true, channel,
                      static_cast<std::size_t>(std::int64_t{width} * height), bits);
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
    bitmap->inked_x0 = 0;
    bitmap->inked_x1 = 0;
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
