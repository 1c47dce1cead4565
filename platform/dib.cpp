// CreateDIBSection for 32-bit BI_RGB bitmaps, memory zeroed as on Windows.
#include "platform/gdi_objects.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Windows (32-bit process) created 512 MiB and refused 768 MiB; the limit also
// keeps width * height * 4 inside 32 bits for the callers.
constexpr std::int64_t DIB_BYTES_MAX = std::int64_t{512} * 1024 * 1024;
constexpr DWORD HEADER_BYTES = 40;

} // namespace

void destroy_bitmap(BitmapRecord* bitmap)
{
    bitmap->header.kind = ObjectKind::dead;
    std::free(bitmap->bits);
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

    auto* memory = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    if (!memory)
        return nullptr;
    auto* bitmap = new (std::nothrow) BitmapRecord{new_header(ObjectKind::bitmap),
                                                   static_cast<int>(width),
                                                   static_cast<int>(height),
                                                   header.biHeight < 0, memory};
    if (!bitmap) {
        std::free(memory);
        return nullptr;
    }
    register_object(&bitmap->header);
    if (bits)
        *bits = memory;
    return reinterpret_cast<HBITMAP>(bitmap);
}
