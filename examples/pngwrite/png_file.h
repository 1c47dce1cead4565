// PNG files through libpng's simplified write interface.
#pragma once

#include <cstdint>

enum class PngLayout {
    bgra, // 4 bytes a pixel, straight alpha
    rgb,  // 3 bytes a pixel, opaque
};

// Plain data, so that a caller may raise a Lua error while holding it.
struct PngWriteResult {
    bool ok;
    char message[64]; // libpng's message when not ok
};

// Writes width x height pixels, rows top-down without padding.
PngWriteResult write_png_file(const char* path, PngLayout layout, std::int32_t width,
                              std::int32_t height, const unsigned char* pixels);
