// A drawn run as every engine's result is compared: 32-bit pixels in memory
// order B, G, R, A, top row first.
#pragma once

#include <cstddef>
#include <cstdint>

// True when any pixel has a non-zero alpha byte. pitch is the row size in bytes.
bool has_coverage(const std::uint8_t* pixels, int width, int height, std::size_t pitch);
