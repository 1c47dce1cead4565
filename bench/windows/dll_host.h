// drawtextcalcalpha as the benchmark calls it in a state of lua51.dll: from
// C or from a Lua loop. A Lua error comes back as std::runtime_error.
#pragma once

#include "tests/support/windows/dll_state.h"

#include <string>

// dll_state's state, with the benchmark's Lua loop compiled into it.
LuaState bench_state(const std::string& module_pattern);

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
