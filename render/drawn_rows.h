// The bitmap a run is drawn into, filled before and read after: natively the
// platform fills it lazily and keeps the rows drawing reached, so that the
// rest is neither written before nor read after; on Windows it is filled
// and read whole.
#pragma once

#include "platform/platform.h"
#include "render/alpha.h"

#include <cstdint>

// Fills the bitmap selected in dc, whose bits hold width * height pixels,
// with fill.
void fill_drawn_bitmap(HDC dc, std::uint32_t* bits, std::int32_t width, std::int32_t height,
                       std::uint32_t fill);

// After drawing: the memory rows that hold pixels, all others reading as
// the fill.
DrawnRows drawn_rows(HDC dc);
