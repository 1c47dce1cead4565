// The process's GDI and USER objects before and after the threads: what the
// system reports (nothing under Wine, whose GetGuiResources is a stub) and
// the room left for more GDI objects.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

struct GdiSnapshot {
    bool gdi_reported;
    DWORD gdi;
    bool user_reported;
    DWORD user;
    std::size_t room; // creatable GDI objects
};

// Every call holds one screen DC (GetDC) for a moment, and the system keeps
// a cache of them that grows to the most held at once: up to one per thread
// (3 GDI objects each under Wine). Holding that many once before the first
// snapshot keeps the cache's growth out of the comparison.
void grow_screen_dc_cache(int dcs);

GdiSnapshot gdi_snapshot();

// Prints both snapshots; empty when nothing was left behind, else what.
std::string compare_gdi(const GdiSnapshot& before, const GdiSnapshot& after);
