// The live handles the Win32 calls share: contexts looked up, records linked
// in and bitmaps freed.
#pragma once

#include "platform/base/base.h"

// Null unless the handle is a live device context.
DcRecord* dc_record(HDC dc);

// Frees a bitmap and its pixel memory (dib.cpp).
void destroy_bitmap(BitmapRecord* bitmap);

// Links a new record into the live objects and counts it (objects.cpp).
void register_object(ObjectHeader* header);
