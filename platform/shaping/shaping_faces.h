// HarfBuzz's view of a face file, for shaping.
#pragma once

#include "platform/faces/faces.h"

#include <hb.h>

// The face's HarfBuzz font at its design units, or null when the file cannot
// be read. Kept per thread, at most SHAPING_FACES_MAX, all dropped when one
// more is needed and freed when the thread ends; valid until the thread's
// next call.
hb_font_t* shaping_font(FaceSource* source);

constexpr int SHAPING_FACES_MAX = 16;
