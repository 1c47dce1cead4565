// glyphkiln as scripts use it: drawtextcalcalpha in a real Lua 5.1 state,
// called from C or from a Lua loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <lua.h>
}

struct LuaStateDeleter {
    void operator()(lua_State* L) const { lua_close(L); }
};
using LuaState = std::unique_ptr<lua_State, LuaStateDeleter>;

// A state with the standard libraries and the module loaded through
// luaopen_glyphkiln. Throws std::runtime_error when it cannot be made.
LuaState glyphkiln_state();

struct DrawCall {
    std::string cp932_text;
    std::string face;
    int height;
    std::uint32_t color;
};

struct DrawOutput {
    int width;   // or the negative status
    int height;
    bool has_coverage;
};

// One call from C, the results inspected and popped.
DrawOutput glyphkiln_draw_checked(lua_State* L, const DrawCall& call);

// One call from C, the results popped unread.
void glyphkiln_draw(lua_State* L, const DrawCall& call);

// The same with a weight (0, 400, 700...) and italic asked for; returns the
// size of the pixel buffer drawn (0 for none).
std::size_t glyphkiln_draw_styled(lua_State* L, const DrawCall& call, int weight, bool italic);

// count calls made by a Lua chunk's loop.
void glyphkiln_draw_from_lua(lua_State* L, const DrawCall& call, int count);

// The same loop calling the function stored in L's registry under key, with
// drawtextcalcalpha's arguments.
void draw_from_lua_loop(lua_State* L, const char* key, const DrawCall& call, int count);
