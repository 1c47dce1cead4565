#include "tests/harness/lua_harness.h"

#include "module/glyphkiln.h"
#include "module/script_functions.h"
#include "platform/platform.h"
#include "tests/probe/glyphkiln_probe.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <gtest/gtest.h>

namespace {

long& call_count()
{
    static long count = 0;
    return count;
}

// Called as a plain C function, so that the stack it sees is the call's own.
int draw_and_check_stack(lua_State* L)
{
    const int before = lua_gettop(L);
    const int returned = drawtextcalcalpha(L);
    const int grown = lua_gettop(L) - before;
    if (returned != 5 || grown != 5)
        ADD_FAILURE() << "drawtextcalcalpha returned " << returned << " and grew the stack by "
                      << grown;
    return returned;
}

int checked_drawtextcalcalpha(lua_State* L)
{
    ++call_count();
    const int arguments = lua_gettop(L);
    lua_pushcfunction(L, draw_and_check_stack);
    lua_insert(L, 1);
    const int status = lua_pcall(L, arguments, LUA_MULTRET, 0);
    const int live = platform_live_objects();
    if (live != 0)
        ADD_FAILURE() << live << " platform objects alive after drawtextcalcalpha ("
                      << (status ? "raised" : "returned") << ")";
    if (status != 0)
        return lua_error(L);
    return lua_gettop(L);
}

int open_checked_glyphkiln(lua_State* L)
{
    luaopen_glyphkiln(L);
    lua_pushcfunction(L, checked_drawtextcalcalpha);
    lua_setfield(L, -2, "drawtextcalcalpha");
    return 1;
}

std::string finish_call(lua_State* L, int status)
{
    if (status == 0)
        return "";
    const char* message = lua_tostring(L, -1);
    std::string error = message ? message : "(error value is not a string)";
    lua_pop(L, 1);
    return error;
}

int traceback(lua_State* L)
{
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

} // namespace

void open_harness_libraries(lua_State* L)
{
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, open_checked_glyphkiln);
    lua_setfield(L, -2, "glyphkiln");
    lua_pushcfunction(L, luaopen_glyphkiln_probe);
    lua_setfield(L, -2, "glyphkiln_probe");
    lua_pop(L, 2);
}

long checked_calls()
{
    return call_count();
}

std::string run_lua_file(lua_State* L, const std::string& path)
{
    lua_createtable(L, 2, 1);
    lua_pushstring(L, path.c_str());
    lua_rawseti(L, -2, 0);
    lua_pushliteral(L, "");
    lua_rawseti(L, -2, 1);
    lua_pushliteral(L, "");
    lua_rawseti(L, -2, 2);
    lua_setglobal(L, "arg");

    lua_pushcfunction(L, traceback);
    const int handler = lua_gettop(L);
    int status = luaL_loadfile(L, path.c_str());
    if (status == 0)
        status = lua_pcall(L, 0, 0, handler);
    std::string error = finish_call(L, status);
    lua_remove(L, handler);
    return error;
}

std::string run_lua_chunk(lua_State* L, const std::string& chunk)
{
    int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), "=chunk");
    if (status == 0)
        status = lua_pcall(L, 0, 0, 0);
    return finish_call(L, status);
}
