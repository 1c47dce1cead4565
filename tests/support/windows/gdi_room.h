// How a Windows test sees a process's GDI and USER objects: the counts the
// system reports, and, where it reports none (Wine's GetGuiResources is a
// stub), the room left for more GDI objects.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>

// GetGuiResources(flags) of this process (GR_GDIOBJECTS, GR_USEROBJECTS);
// false when the system does not report it.
bool gui_object_count(DWORD flags, DWORD* count);

// How many more GDI objects the process can create (each one made is deleted
// again). A leaked object lowers it.
std::size_t creatable_gdi_objects();
