#include "tests/windows_threads/gdi_snapshot.h"

#include "tests/support/windows/gdi_room.h"

#include <cstdio>
#include <vector>

namespace {

std::string count_text(bool reported, DWORD count)
{
    return reported ? std::to_string(count) : std::string("not reported");
}

std::string change(const char* what, std::size_t before, std::size_t after)
{
    if (before == after)
        return {};
    return std::string(" ") + what + " " + std::to_string(before) + " -> " +
           std::to_string(after);
}

} // namespace

void grow_screen_dc_cache(int dcs)
{
    std::vector<HDC> held;
    for (int i = 0; i < dcs; ++i)
        if (HDC dc = GetDC(nullptr))
            held.push_back(dc);
    for (HDC dc : held)
        ReleaseDC(nullptr, dc);
}

GdiSnapshot gdi_snapshot()
{
    GdiSnapshot s{};
    s.gdi_reported = gui_object_count(GR_GDIOBJECTS, &s.gdi);
    s.user_reported = gui_object_count(GR_USEROBJECTS, &s.user);
    s.room = creatable_gdi_objects();
    return s;
}

std::string compare_gdi(const GdiSnapshot& before, const GdiSnapshot& after)
{
    std::printf("GetGuiResources GR_GDIOBJECTS: %s before, %s after\n",
                count_text(before.gdi_reported, before.gdi).c_str(),
                count_text(after.gdi_reported, after.gdi).c_str());
    std::printf("GetGuiResources GR_USEROBJECTS: %s before, %s after\n",
                count_text(before.user_reported, before.user).c_str(),
                count_text(after.user_reported, after.user).c_str());
    std::printf("room for GDI objects: %u before, %u after\n",
                static_cast<unsigned>(before.room), static_cast<unsigned>(after.room));
    std::string left;
    if (before.gdi_reported && after.gdi_reported)
        left += change("GDI objects", before.gdi, after.gdi);
    if (before.user_reported && after.user_reported)
        left += change("USER objects", before.user, after.user);
    left += change("room for GDI objects", before.room, after.room);
    return left;
}
