#include "bench/glyphkiln_engine.h"

#include "bench/pixel_image.h"
#include "module/glyphkiln.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <stdexcept>

namespace {

constexpr char DRAW_FUNCTION_KEY[] = "glyphkiln bench: drawtextcalcalpha";
constexpr char DRAW_LOOP_KEY[] = "glyphkiln bench: loop";

constexpr char DRAW_LOOP[] = R"(
local draw, text, face, height, color, count = ...
for _ = 1, count do
    draw(text, face, height, color, 0, 0, 0, 0)
end
)";

void push_named(lua_State* L, const char* key) { lua_getfield(L, LUA_REGISTRYINDEX, key); }

void push_arguments(lua_State* L, const DrawCall& call)
{
    lua_pushlstring(L, call.cp932_text.data(), call.cp932_text.size());
    lua_pushlstring(L, call.face.data(), call.face.size());
    lua_pushinteger(L, call.height);
    lua_pushinteger(L, static_cast<lua_Integer>(call.color));
}

} // namespace

LuaState glyphkiln_state()
{
    LuaState state(luaL_newstate());
    if (!state)
        throw std::runtime_error("no Lua state");
    lua_State* L = state.get();
    luaL_openlibs(L);

    lua_pushcfunction(L, luaopen_glyphkiln);
    lua_pushliteral(L, "glyphkiln");
    if (lua_pcall(L, 1, 1, 0) != 0 || !lua_istable(L, -1))
        throw std::runtime_error("luaopen_glyphkiln failed");
    lua_getfield(L, -1, "drawtextcalcalpha");
    if (!lua_isfunction(L, -1))
        throw std::runtime_error("the module has no drawtextcalcalpha");
    lua_setfield(L, LUA_REGISTRYINDEX, DRAW_FUNCTION_KEY);
    lua_pop(L, 1);

    if (luaL_loadstring(L, DRAW_LOOP) != 0)
        throw std::runtime_error("the drawing loop does not compile");
    lua_setfield(L, LUA_REGISTRYINDEX, DRAW_LOOP_KEY);
    return state;
}

DrawOutput glyphkiln_draw_checked(lua_State* L, const DrawCall& call)
{
    push_named(L, DRAW_FUNCTION_KEY);
    push_arguments(L, call);
    lua_pushinteger(L, 0); // spacing
    lua_pushinteger(L, 0); // weight
    lua_pushinteger(L, 0); // italic
    lua_pushinteger(L, 0); // strikeout
    lua_call(L, 8, 5);

    DrawOutput output{static_cast<int>(lua_tointeger(L, -4)),
                      static_cast<int>(lua_tointeger(L, -3)), false};
    const auto* pixels = static_cast<const std::uint8_t*>(lua_touserdata(L, -5));
    if (output.width > 0 && output.height > 0 && pixels &&
        lua_objlen(L, -5) == static_cast<std::size_t>(output.width) * output.height * 4)
        output.has_coverage = has_coverage(pixels, output.width, output.height,
                                           static_cast<std::size_t>(output.width) * 4);
    lua_pop(L, 5);
    return output;
}

void glyphkiln_draw(lua_State* L, const DrawCall& call)
{
    glyphkiln_draw_styled(L, call, 0, false);
}

std::size_t glyphkiln_draw_styled(lua_State* L, const DrawCall& call, int weight, bool italic)
{
    push_named(L, DRAW_FUNCTION_KEY);
    push_arguments(L, call);
    lua_pushinteger(L, 0);
    lua_pushinteger(L, weight);
    lua_pushinteger(L, italic ? 1 : 0);
    lua_pushinteger(L, 0);
    lua_call(L, 8, 5);
    const std::size_t bytes = lua_type(L, -5) == LUA_TUSERDATA ? lua_objlen(L, -5) : 0;
    lua_pop(L, 5);
    return bytes;
}

void glyphkiln_draw_from_lua(lua_State* L, const DrawCall& call, int count)
{
    draw_from_lua_loop(L, DRAW_FUNCTION_KEY, call, count);
}

void draw_from_lua_loop(lua_State* L, const char* key, const DrawCall& call, int count)
{
    push_named(L, DRAW_LOOP_KEY);
    push_named(L, key);
    push_arguments(L, call);
    lua_pushinteger(L, count);
    lua_call(L, 6, 0);
}
