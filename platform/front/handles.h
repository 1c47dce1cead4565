// The live handles the Win32 calls share: contexts looked up, records made
// and linked in, and the pixel memory of deleted bitmaps given back.
#pragma once

#include "platform/base/base.h"

// Null unless the handle is a live device context.
DcRecord* dc_record(HDC dc);

// Gives back a deleted bitmap's pixel memory (dib.cpp).
void release_bitmap_memory(BitmapRecord* bitmap);

// Records for new objects, from the thread's spares or the heap, their
// contents unspecified; null without memory (objects.cpp).
FontRecord* new_font_record();
BitmapRecord* new_bitmap_record();
// Gives back a font record that was never registered.
void discard_record(FontRecord* font);

// Links a new record into the live objects and counts it (objects.cpp).
void register_object(ObjectHeader* header);
