// One 32-bit value stored into a run of pixels, with the vector unit chosen
// for it.
#pragma once

#include "render/vector_unit.h"

#include <cstddef>
#include <cstdint>

// pixels needs only the 4-byte alignment of a pixel.
using PixelFill = void (*)(std::uint32_t* pixels, std::size_t count, std::uint32_t value);

// unit must be available on this CPU.
PixelFill pixel_fill(VectorUnit unit);
