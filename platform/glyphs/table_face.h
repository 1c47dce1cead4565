// HarfBuzz's view of a face, its tables read through a FreeType face lent to
// the thread (and so its pread stream) instead of a mapping of the file.
#pragma once

#include "platform/faces/faces.h"

// HarfBuzz's own declaration; its header is for the files that use it.
struct hb_face_t;

// A new face for the calling thread alone: its tables are read when HarfBuzz
// first asks for them, on this thread. Throws std::bad_alloc without memory:
// a face missing for want of memory would draw the run as if it had none.
hb_face_t* table_face(FaceSource* source);

// True once a table of the face could not be read (the file cut short,
// removed or unreadable): HarfBuzz keeps what it read, so the holder makes a
// new face at its next use rather than keep the gap.
bool table_face_incomplete(hb_face_t* face);
