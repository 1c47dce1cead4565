// One row of drawn pixels to output pixels over a black or white background,
// with the vector unit chosen for it.
#pragma once

#include "render/vector_unit.h"

#include <cstddef>
#include <cstdint>

// Alpha for a background value of 0 or 255 without a division per pixel:
// with d the sample's distance from the background and r the text value's,
// alpha = min(255, d * 256 / r) = min(255, (min(d, r) * m) >> 16) for
// m = ceil(2^24 / r), exact for every r in 1..255 and d in 0..255 (r = 0
// gives m = 0 and alpha 0, as the division rule does).
struct Reciprocal {
    std::uint32_t flip;   // d = sample ^ flip: 0 over black, 255 over white
    std::uint32_t range;  // r
    std::uint32_t magic;  // m
};

struct RowConversion {
    std::size_t channel;  // the sampled byte of a pixel
    std::uint32_t colour; // 0x00RRGGBB, in every output pixel
    Reciprocal reciprocal;
};

// Converts columns pixels of source (BGRx) into target (BGRA).
using RowConverter = void (*)(const std::uint8_t* source, std::size_t columns,
                              const RowConversion& conversion, std::uint8_t* target);

// unit must be available on this CPU.
RowConverter row_converter(VectorUnit unit);

// Rows of a sample plane, which holds the sampled byte alone, one per pixel
// (conversion.channel is not used), top-down: from source, source_step bytes
// from one row to the next, into target, target_step bytes a row. All rows at
// once, so that the constants are set up once.
struct PlaneRows {
    const std::uint8_t* source;
    std::size_t source_step;
    std::uint8_t* target;
    std::size_t target_step;
    std::size_t rows;
    std::size_t columns;
};

using PlaneRowsConverter = void (*)(const PlaneRows& rows, const RowConversion& conversion);

PlaneRowsConverter plane_rows_converter(VectorUnit unit);
