// Letter spacing per cluster: which UTF-16 units carry the spacing, and the
// advances, bitmap width and x origin that follow from measured extents.
#pragma once

#include <cstdint>

// Writes unit_spacing[0..n): the spacing on the last unit of each cluster, else 0.
// text holds one UTF-16 code unit per wchar_t; nothing is written when n <= 0.
void build_unit_spacing(const wchar_t* text, int n, std::int32_t spacing,
                        std::int32_t* unit_spacing);

struct ClusterLayout {
    std::int32_t bitmap_width;
    std::int32_t origin_x;
    // False when an advance, the bitmap width or origin_x does not fit 32 bits;
    // bitmap_width and origin_x are then 0.
    bool fits;
};

// Writes unit_advances[0..n) from the cumulative unit_extents and unit_spacing.
// Computed in 64 bits, so any int32 input is exact; an advance outside the
// int32 range is written clamped to it (and fits is false).
ClusterLayout layout_clusters(const std::int32_t* unit_extents,
                              const std::int32_t* unit_spacing, int n,
                              std::int32_t measured_width,
                              std::int32_t* unit_advances);
