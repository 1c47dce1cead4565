// Rendering: draws one run of UTF-16 text into a Lua userdata pixel buffer.
#pragma once

#include <cstdint>

extern "C" {
#include <lua.h>
}

struct DrawParams {
    std::int32_t height;
    std::int32_t color;
    std::int32_t spacing;
    std::int32_t weight;
    std::int32_t italic;
    std::int32_t underline;
    std::int32_t strikeout;
};

struct DrawResult {
    void* pixels;
    std::int32_t width;
    std::int32_t height;
    std::int32_t origin_x;
    std::int32_t reserved;
};

constexpr std::int32_t STATUS_NO_INPUT = -1;
constexpr std::int32_t STATUS_FONT_FAILED = -2;
constexpr std::int32_t STATUS_BITMAP_FAILED = -3;
