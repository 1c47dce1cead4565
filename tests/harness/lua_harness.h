// A Lua 5.1 state for the native harness: glyphkiln (linked in) and the
// probe are preloaded, and every drawtextcalcalpha call is checked.
#pragma once

extern "C" {
#include <lua.h>
}

#include <string>

// Opens the standard libraries and preloads "glyphkiln" and
// "glyphkiln_probe". The module's drawtextcalcalpha is wrapped: after every
// call, one that raises included, the platform layer must hold no object,
// and a call that returns must have returned five values and grown the stack
// by five; each failed check fails the running test.
void open_harness_libraries(lua_State* L);

// How many drawtextcalcalpha calls the wrapper has seen in this process.
long checked_calls();

// Runs a script file with arg = { [0] = path, "", "" } (modules are
// preloaded, so the search patterns are empty); "" or the error message.
std::string run_lua_file(lua_State* L, const std::string& path);

// Runs a chunk of Lua; "" or the error message.
std::string run_lua_chunk(lua_State* L, const std::string& chunk);
