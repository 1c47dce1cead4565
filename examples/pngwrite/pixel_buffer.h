// A pixel buffer as drawtextcalcalpha returns it, checked against the width
// and height given with it.
#pragma once

extern "C" {
#include <lua.h>
}

#include <cstdint>

struct PixelBuffer {
    const unsigned char* bytes; // B G R A per pixel, top row first
    std::int32_t width;
    std::int32_t height;
};

// Arguments index, index + 1, index + 2: buffer, width, height. Raises a Lua
// argument error unless the buffer is a full userdata of width * height * 4
// bytes (call it only where no C++ object of ours is alive).
PixelBuffer check_pixel_buffer(lua_State* L, int index);
