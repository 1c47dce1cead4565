// glyphkiln.dll as a Lua 5.1 host on Windows uses it: a state of lua51.dll
// that loads the module with require, and drawtextcalcalpha called from C or
// from a Lua loop. Every call into Lua is protected, so a Lua error never
// crosses a C++ frame; it comes back as std::runtime_error.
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

struct DrawArguments {
    std::string cp932_text;
    std::string face;
    int height;
    unsigned color;
};

struct DrawOutput {
    int width;   // or the negative status
    int height;
    bool has_coverage;
};

// One call from C, its results inspected.
DrawOutput draw_checked(lua_State* L, const DrawArguments& arguments);

// count calls from C with lua_call, the results popped unread.
void draw_from_c(lua_State* L, const DrawArguments& arguments, long count);

// count calls made by a Lua chunk's loop; the last call's results inspected.
DrawOutput draw_from_lua(lua_State* L, const DrawArguments& arguments, long count);
