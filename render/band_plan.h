// How the bitmap of one call is drawn: in bands of whole columns, each
// filled, drawn and converted while it is in the cache, or in one piece.
#pragma once

#include "platform/platform.h"

#include <cstdint>

struct BandPlan {
    std::int32_t columns; // of the band bitmap, 1..width
    std::int32_t count;   // bands; the last may use fewer columns
};

// For a picture of width x height pixels drawn with the font selected in dc
// on this platform; one band of the whole width when either is below 1.
BandPlan plan_bands(HDC dc, std::int32_t width, std::int32_t height);

// The plan by size alone, as plan_bands makes it where the font draws alike
// in pieces (every size the benchmarks draw).
BandPlan plan_bands_by_size(std::int32_t width, std::int32_t height);

// The columns of a band for pictures of this height (at least 1) that are
// drawn in bands.
std::int32_t band_columns(std::int32_t height);

// Bytes of the band bitmap that a plan draws into, height rows of its columns.
std::int64_t band_bytes(BandPlan plan, std::int32_t height);

// Bands of at most max_columns (at least 1), all but the last of the same
// width, where the platform draws the font in dc alike in pieces; else one.
BandPlan plan_bands_of(HDC dc, std::int32_t width, std::int32_t max_columns);
