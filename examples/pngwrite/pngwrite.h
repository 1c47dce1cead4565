// Lua 5.1 module pngwrite, for the examples: writes glyphkiln's pixel buffers
// as PNG files (libpng) and composes them on opaque canvases. Not part of
// glyphkiln.so.
#pragma once

extern "C" {
#include <lua.h>
}

extern "C" __attribute__((visibility("default"))) int luaopen_pngwrite(lua_State* L);
