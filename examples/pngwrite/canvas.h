// An opaque RGB canvas held in a Lua userdata: backgrounds, and pixel
// buffers composited over them by their alpha.
#pragma once

extern "C" {
#include <lua.h>
}

// pngwrite.canvas(width, height [, color]): a new canvas filled with color
// (0xRRGGBB, default black). Also registers the canvas methods.
int canvas_new(lua_State* L);
