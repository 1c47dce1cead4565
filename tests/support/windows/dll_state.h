// A state of lua51.dll that has loaded glyphkiln.dll with require, as a Lua
// 5.1 host on Windows does. Every call into Lua made here is protected, so a
// Lua error never crosses a C++ frame; it comes back as std::runtime_error.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <lua.h>
}

struct LuaStateDeleter {
    void operator()(lua_State* L) const { lua_close(L); }
};
using LuaState = std::unique_ptr<lua_State, LuaStateDeleter>;

// A state with the standard libraries and require "glyphkiln" done with
// module_pattern as package.cpath.
LuaState dll_state(const std::string& module_pattern);

// package.cpath for a glyphkiln.dll in the running program's own folder.
std::string pattern_beside_program();

// Pushes the module's drawtextcalcalpha (kept by dll_state).
void push_drawtextcalcalpha(lua_State* L);

// Runs the function below its arguments; a Lua error becomes an exception
// whose message starts with what.
void protected_call(lua_State* L, int arguments, int results, const char* what);
