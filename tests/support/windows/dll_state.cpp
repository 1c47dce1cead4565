#include "tests/support/windows/dll_state.h"

#include <windows.h>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <stdexcept>

namespace {

constexpr char DRAW_FUNCTION_KEY[] = "glyphkiln dll host: drawtextcalcalpha";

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
    return state;
}

std::string pattern_beside_program()
{
    char path[MAX_PATH];
    const DWORD size = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (size == 0 || size >= MAX_PATH)
        throw std::runtime_error("the program's own path is unknown");
    std::string folder(path, size);
    folder.resize(folder.find_last_of("\\/") + 1);
    return folder + "?.dll";
}

void push_drawtextcalcalpha(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, DRAW_FUNCTION_KEY);
}

void protected_call(lua_State* L, int arguments, int results, const char* what)
{
    if (lua_pcall(L, arguments, results, 0) == 0)
        return;
    const char* message = lua_tostring(L, -1);
    std::string failure = std::string(what) + ": " + (message ? message : "(no message)");
    lua_pop(L, 1);
    throw std::runtime_error(failure);
}
