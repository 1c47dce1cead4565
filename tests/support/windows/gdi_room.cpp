#include "tests/support/windows/gdi_room.h"

#include <vector>

bool gui_object_count(DWORD flags, DWORD* count)
{
    SetLastError(0);
    *count = GetGuiResources(GetCurrentProcess(), flags);
    return *count != 0 || GetLastError() == 0;
}

std::size_t creatable_gdi_objects()
{
    std::vector<HRGN> regions;
    regions.reserve(1 << 16);
    for (;;) {
        HRGN region = CreateRectRgn(0, 0, 1, 1);
        if (!region)
            break;
        regions.push_back(region);
    }
    for (HRGN region : regions)
        DeleteObject(region);
    return regions.size();
}
