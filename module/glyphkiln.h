// Lua 5.1 entry of the glyphkiln module: the only symbol the module file exports.
#pragma once

extern "C" {
#include <lua.h>
}

#if defined(_WIN32)
#define GLYPHKILN_EXPORT __declspec(dllexport)
#else
#define GLYPHKILN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" GLYPHKILN_EXPORT int luaopen_glyphkiln(lua_State* L);
