#include "render/cluster_layout.h"

#include <cstdint>
#include <limits>

namespace {

constexpr std::uint32_t ZERO_WIDTH_JOINER = 0x200D;

bool is_variation_selector(std::uint32_t c) { return c >= 0xFE00 && c <= 0xFE0F; }
bool is_high_surrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

constexpr std::int64_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();

bool fits_int32(std::int64_t v) { return v >= INT32_LOW && v <= INT32_HIGH; }

std::int32_t clamp_int32(std::int64_t v)
{
    return static_cast<std::int32_t>(v < INT32_LOW ? INT32_LOW : v > INT32_HIGH ? INT32_HIGH : v);
}

} // namespace

void build_unit_spacing(const wchar_t* text, int n, std::int32_t spacing,
                        std::int32_t* unit_spacing)
{
    for (int i = 0; i < n; ++i) {
        // wchar_t is signed natively; a UTF-16 unit is its unsigned value.
        const auto c = static_cast<std::uint32_t>(text[i]);
        if (is_variation_selector(c) || is_low_surrogate(c)) {
            // Joins the unit before it and ends the cluster itself.
            if (i > 0)
                unit_spacing[i - 1] = 0;
            unit_spacing[i] = spacing;
        } else if (c == ZERO_WIDTH_JOINER) {
            // Joins the unit before it; the cluster goes on after it.
            if (i > 0)
                unit_spacing[i - 1] = 0;
            unit_spacing[i] = 0;
        } else if (is_high_surrogate(c)) {
            unit_spacing[i] = 0;
        } else {
            unit_spacing[i] = spacing;
        }
    }
}

ClusterLayout layout_clusters(const std::int32_t* unit_extents,
                              const std::int32_t* unit_spacing, int n,
                              std::int32_t measured_width,
                              std::int32_t* unit_advances)
{
    // 64 bits hold every running value exactly: the pen telescopes to
    // extent + sum of spacings (below 2^62 in magnitude for n < 2^31), and
    // every cluster start and edge is such a value plus one 33-bit advance.
    std::int64_t pen = 0;
    std::int64_t cluster_start = 0;
    std::int64_t cluster_width = 0;
    std::int64_t leftmost_start = 0;
    std::int64_t rightmost_edge = 0;
    bool fits = true;

    for (int i = 0; i < n; ++i) {
        const std::int64_t previous_extent = i == 0 ? 0 : unit_extents[i - 1];
        const std::int64_t advance = unit_extents[i] - previous_extent;
        const std::int64_t step = advance + unit_spacing[i];
        const std::int64_t width_so_far = cluster_width + advance;
        pen += step;
        if (!fits_int32(step))
            fits = false;
        unit_advances[i] = clamp_int32(step);
        // Bounds use the start of the cluster this unit belongs to.
        if (cluster_start <= leftmost_start)
            leftmost_start = cluster_start;
        if (cluster_start + width_so_far >= rightmost_edge)
            rightmost_edge = cluster_start + width_so_far;
        if (unit_spacing[i] != 0) {
            cluster_start = pen;
            cluster_width = 0;
        } else {
            cluster_width = width_so_far;
        }
    }

    const std::int64_t laid_out_width = rightmost_edge - leftmost_start;
    const std::int64_t bitmap_width = laid_out_width >= 1 ? laid_out_width : measured_width;
    const std::int64_t origin_x = -leftmost_start;
    if (!fits_int32(bitmap_width) || !fits_int32(origin_x))
        fits = false;
    if (!fits)
        return ClusterLayout{0, 0, false};
    return ClusterLayout{static_cast<std::int32_t>(bitmap_width),
                         static_cast<std::int32_t>(origin_x), true};
}
