#include "bench/windows/dll_host.h"

#include "bench/pixel_image.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <cstdint>
#include <stdexcept>

namespace {

constexpr char DRAW_FUNCTION_KEY[] = "glyphkiln dll bench: drawtextcalcalpha";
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

// Raised here, where no C++ object of ours lives on the stack.
int load_module(lua_State* L)
{
    lua_getglobal(L, "package");
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "cpath");
    lua_getglobal(L, "require");
    lua_pushliteral(L, "glyphkiln");
    lua_call(L, 1, 1);
    if (!lua_istable(L, -1))
        return luaL_error(L, "require \"glyphkiln\" gave no table");
    lua_getfield(L, -1, "drawtextcalcalpha");
    if (!lua_isfunction(L, -1))
        return luaL_error(L, "the module has no drawtextcalcalpha");
    lua_setfield(L, LUA_REGISTRYINDEX, DRAW_FUNCTION_KEY);
    return 0;
}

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

// Runs the function below its arguments; a Lua error becomes an exception.
void protected_call(lua_State* L, int arguments, int results, const char* what)
{
    if (lua_pcall(L, arguments, results, 0) == 0)
        return;
    const char* message = lua_tostring(L, -1);
    std::string failure = std::string(what) + ": " + (message ? message : "(no message)");
    lua_pop(L, 1);
    throw std::runtime_error(failure);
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

LuaState dll_state(const std::string& module_pattern)
{
    LuaState state(luaL_newstate());
    if (!state)
        throw std::runtime_error("no Lua state");
    lua_State* L = state.get();
    luaL_openlibs(L);

    lua_pushcfunction(L, load_module);
    lua_pushlstring(L, module_pattern.data(), module_pattern.size());
    protected_call(L, 1, 0, "loading glyphkiln");

    if (luaL_loadstring(L, DRAW_LOOP) != 0)
        throw std::runtime_error("the drawing loop does not compile");
    lua_setfield(L, LUA_REGISTRYINDEX, DRAW_LOOP_KEY);
    return state;
}

DrawOutput draw_checked(lua_State* L, const DrawArguments& arguments)
{
    push_named(L, DRAW_FUNCTION_KEY);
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
    push_named(L, DRAW_FUNCTION_KEY);
    push_arguments(L, arguments);
    lua_pushinteger(L, count);
    protected_call(L, 6, 0, "drawtextcalcalpha from C");
}

DrawOutput draw_from_lua(lua_State* L, const DrawArguments& arguments, long count)
{
    push_named(L, DRAW_LOOP_KEY);
    push_named(L, DRAW_FUNCTION_KEY);
    push_arguments(L, arguments);
    lua_pushinteger(L, count);
    protected_call(L, 6, 3, "drawtextcalcalpha from Lua");
    const DrawOutput output = inspect(L, -3);
    lua_pop(L, 3);
    return output;
}
