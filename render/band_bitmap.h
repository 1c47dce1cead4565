// The bitmap each band of a run is drawn into: filled before, read after. On
// Windows a 32-bit DIB section, filled and read whole; natively a plane of the
// one channel read back, which the platform fills lazily and of which it
// keeps the rows drawing reached, so that the rest is neither written before
// nor read after.
#pragma once

#include "platform/platform.h"
#include "render/alpha.h"

#include <cstdint>

// A bitmap of columns x height pixels for text whose sampled channel is
// given, and its bits; null when none can be made.
HBITMAP create_band_bitmap(std::int32_t columns, std::int32_t height, SampledChannel sampled,
                           void** bits);

// Fills the band bitmap selected in dc, whose bits hold columns x height
// pixels, with fill (a 32-bit pixel value).
void fill_band_bitmap(HDC dc, void* bits, std::int32_t columns, std::int32_t height,
                      std::uint32_t fill);

// After drawing: the first columns of the band bitmap selected in dc, its
// rows band_columns pixels long, to output rows output_width pixels apart, as
// write_output_columns does; rows no drawing reached read as the fill.
void write_band_columns(HDC dc, const void* bits, std::int32_t band_columns,
                        std::int32_t columns, std::int32_t height, std::uint32_t color,
                        SampledChannel sampled, std::uint8_t* output, std::int32_t output_width);
