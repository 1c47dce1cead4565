#include "render/band_plan.h"

#include <algorithm>

namespace {

#if defined(_WIN32)
// Measured with the DLL under Wine: bands of this size drew the 4 MB
// pictures 15 to 35 % faster than one piece; bands of 192 KiB only the
// taller one.
constexpr std::int64_t BAND_BYTES = 512 * 1024;
constexpr std::int64_t WHOLE_BYTES_MAX = BAND_BYTES;
#else
// A band, the output rows it is converted into and the glyphs drawn into it
// stay in a core's second-level cache (512 KiB and more on current CPUs).
constexpr std::int64_t BAND_BYTES = 192 * 1024;
// Pictures up to this size stay in the last-level cache (32 MiB here) for
// all three passes, and one piece was faster (4 MB: 3 to 23 %); from 11 MB on
// the bands were (24 MB: 25 %).
constexpr std::int64_t WHOLE_BYTES_MAX = 8 * 1024 * 1024;
#endif
// Each band draws the run again: tall pictures get narrow bands, and below
// this the calls cost more than the cache saves.
constexpr std::int32_t BAND_COLUMNS_MIN = 256;

bool alike_in_pieces(HDC dc)
{
#if defined(_WIN32)
    // GDI renders each glyph whole and clips it to the bitmap.
    (void)dc;
    return true;
#else
    return platform_draws_alike_in_pieces(dc);
#endif
}

// Bands of equal width, so that the last one is not left with a few columns.
BandPlan equal_bands(std::int32_t width, std::int32_t max_columns)
{
    const std::int32_t count = (width - 1) / max_columns + 1;
    return {(width - 1) / count + 1, count};
}

} // namespace

BandPlan plan_bands_of(HDC dc, std::int32_t width, std::int32_t max_columns)
{
    if (width < 1 || max_columns >= width || !alike_in_pieces(dc))
        return {width, 1};
    return equal_bands(width, max_columns);
}

std::int32_t band_columns(std::int32_t height)
{
    const std::int64_t fitting = BAND_BYTES / (std::int64_t{height} * 4);
    return static_cast<std::int32_t>(std::max<std::int64_t>(fitting, BAND_COLUMNS_MIN));
}

BandPlan plan_bands_by_size(std::int32_t width, std::int32_t height)
{
    if (width < 1 || height < 1 || std::int64_t{width} * height * 4 <= WHOLE_BYTES_MAX)
        return {width, 1};
    return equal_bands(width, std::min(band_columns(height), width));
}

std::int64_t band_bytes(BandPlan plan, std::int32_t height)
{
    return std::int64_t{plan.columns} * height * 4;
}

BandPlan plan_bands(HDC dc, std::int32_t width, std::int32_t height)
{
    const BandPlan plan = plan_bands_by_size(width, height);
    return plan.count > 1 && !alike_in_pieces(dc) ? BandPlan{width, 1} : plan;
}
