// Entry of the test-only probe module (loaded by the Lua tests, linked into
// the native harness).
#pragma once

extern "C" {
#include <lua.h>
}

#if defined(_WIN32)
#define GLYPHKILN_PROBE_EXPORT __declspec(dllexport)
#else
#define GLYPHKILN_PROBE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" GLYPHKILN_PROBE_EXPORT int luaopen_glyphkiln_probe(lua_State* L);
