#include "bench/windows/dll_host.h"

#include "bench/pixel_image.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstdint>
#include <stdexcept>

namespace {

constexpr char DRAW_LOOP_KEY[] = "glyphkiln dll bench: loop";

// What a script does; it keeps the last results for the check.
constexpr char DRAW_LOOP[] = R"(
local draw, text, face, height, color, count = ...
local pixels, width, rows
for _ = 1, count do
    pixels, width, rows = draw(text, face, height, color, 0, 0, 0, 0)
end
return pixels, width, rows
)";

constexpr int DRAW_ARGUMENTS = 8;
constexpr int DRAW_RESULTS = 5;

// Arguments: the function, text, face, height, colour, count.
int draw_loop_from_c(lua_State* L)
{
    const lua_Integer count = lua_tointeger(L, 6);
    for (lua_Integer i = 0; i < count; ++i) {
        for (int k = 1; k <= 5; ++k)
            lua_pushvalue(L, k);
        lua_pushinteger(L, 0); // spacing
        lua_pushinteger(L, 0); // weight
        lua_pushinteger(L, 0); // italic
        lua_pushinteger(L, 0); // strikeout
        lua_call(L, DRAW_ARGUMENTS, DRAW_RESULTS);
        lua_pop(L, DRAW_RESULTS);
    }
    return 0;
}

void push_named(lua_State* L, const char* key) { lua_getfield(L, LUA_REGISTRYINDEX, key); }

void push_arguments(lua_State* L, const DrawArguments& arguments)
{
    lua_pushlstring(L, arguments.cp932_text.data(), arguments.cp932_text.size());
    lua_pushlstring(L, arguments.face.data(), arguments.face.size());
    lua_pushinteger(L, arguments.height);
    lua_pushinteger(L, static_cast<lua_Integer>(arguments.color));
}

// The buffer, width and height at first, first + 1, first + 2.
DrawOutput inspect(lua_State* L, int first)
{
    DrawOutput output{static_cast<int>(lua_tointeger(L, first + 1)),
                      static_cast<int>(lua_tointeger(L, first + 2)), false};
    const auto* pixels = static_cast<const std::uint8_t*>(lua_touserdata(L, first));
    if (output.width > 0 && output.height > 0 && pixels &&
        lua_type(L, first) == LUA_TUSERDATA &&
        lua_objlen(L, first) == static_cast<std::size_t>(output.width) * output.height * 4)
        output.has_coverage = has_coverage(pixels, output.width, output.height,
                                           static_cast<std::size_t>(output.width) * 4);
    return output;
}

} // namespace

LuaState bench_state(const std::string& module_pattern)
{
    LuaState state = dll_state(module_pattern);
    lua_State* L = state.get();
    if (luaL_loadstring(L, DRAW_LOOP) != 0)
        throw std::runtime_error("the drawing loop does not compile");
    lua_setfield(L, LUA_REGISTRYINDEX, DRAW_LOOP_KEY);
    return state;
}

DrawOutput draw_checked(lua_State* L, const DrawArguments& arguments)
{
    push_drawtextcalcalpha(L);
    push_arguments(L, arguments);
    for (int k = 0; k < 4; ++k)
        lua_pushinteger(L, 0);
    protected_call(L, DRAW_ARGUMENTS, DRAW_RESULTS, "drawtextcalcalpha");
    const DrawOutput output = inspect(L, -DRAW_RESULTS);
    lua_pop(L, DRAW_RESULTS);
    return output;
}

void draw_from_c(lua_State* L, const DrawArguments& arguments, long count)
{
    lua_pushcfunction(L, draw_loop_from_c);
    push_drawtextcalcalpha(L);
    push_arguments(L, arguments);
    lua_pushinteger(L, count);
    protected_call(L, 6, 0, "drawtextcalcalpha from C");
}

DrawOutput draw_from_lua(lua_State* L, const DrawArguments& arguments, long count)
{
    push_named(L, DRAW_LOOP_KEY);
    push_drawtextcalcalpha(L);
    push_arguments(L, arguments);
    lua_pushinteger(L, count);
    protected_call(L, 6, 3, "drawtextcalcalpha from Lua");
    const DrawOutput output = inspect(L, -3);
    lua_pop(L, 3);
    return output;
}
