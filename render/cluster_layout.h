// Letter spacing per cluster: which UTF-16 units carry the spacing, and the
// advances, bitmap width and x origin that follow from measured extents.
#pragma once

#include <cstdint>

// Writes unit_spacing[0..n): the spacing on the last unit of each cluster, else 0.
void build_unit_spacing(const wchar_t* text, int n, std::int32_t spacing,
                        std::int32_t* unit_spacing);

struct ClusterLayout {
    std::int32_t bitmap_width;
    std::int32_t origin_x;
    // False when an advance, the bitmap width or origin_x does not fit 32 bits;
    // the other fields are then meaningless.
    bool fits;
};

// Writes unit_advances[0..n) from the cumulative unit_extents and unit_spacing.
ClusterLayout layout_clusters(const std::int32_t* unit_extents,
                              const std::int32_t* unit_spacing, int n,
                              std::int32_t measured_width,
                              std::int32_t* unit_advances);
