// Test-only Lua module: looks into the values drawtextcalcalpha returns and,
// on Windows, at the process's GDI objects. Never part of the shipped module.
#include "tests/probe/glyphkiln_probe.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstddef>

#if defined(_WIN32)
#include "tests/support/windows/gdi_room.h"
#endif

namespace {

const unsigned char* full_userdata(lua_State* L, std::size_t* size)
{
    luaL_checktype(L, 1, LUA_TUSERDATA);
    *size = lua_objlen(L, 1);
    return static_cast<const unsigned char*>(lua_touserdata(L, 1));
}

// "full", "light" or the value's type name.
int probe_kind(lua_State* L)
{
    switch (lua_type(L, 1)) {
    case LUA_TUSERDATA:
        lua_pushliteral(L, "full");
        break;
    case LUA_TLIGHTUSERDATA:
        lua_pushliteral(L, "light");
        break;
    default:
        lua_pushstring(L, luaL_typename(L, 1));
    }
    return 1;
}

// True for a light userdata holding a null pointer.
int probe_is_null(lua_State* L)
{
    lua_pushboolean(L, lua_type(L, 1) == LUA_TLIGHTUSERDATA && !lua_touserdata(L, 1));
    return 1;
}

int probe_size(lua_State* L)
{
    std::size_t size = 0;
    full_userdata(L, &size);
    lua_pushnumber(L, static_cast<lua_Number>(size));
    return 1;
}

// The userdata's bytes as a string.
int probe_bytes(lua_State* L)
{
    std::size_t size = 0;
    const unsigned char* bytes = full_userdata(L, &size);
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes), size);
    return 1;
}

// pixel(buffer, i): blue, green, red and alpha of pixel i (from 0).
int probe_pixel(lua_State* L)
{
    std::size_t size = 0;
    const unsigned char* bytes = full_userdata(L, &size);
    const lua_Integer i = luaL_checkinteger(L, 2);
    luaL_argcheck(L, i >= 0 && static_cast<std::size_t>(i) < size / 4, 2, "pixel out of range");
    const unsigned char* pixel = bytes + static_cast<std::size_t>(i) * 4;
    for (int k = 0; k < 4; ++k)
        lua_pushinteger(L, pixel[k]);
    return 4;
}

// The process's GDI object count; nil where the system does not report it.
int probe_gdi_objects(lua_State* L)
{
#if defined(_WIN32)
    DWORD count = 0;
    if (gui_object_count(GR_GDIOBJECTS, &count))
        lua_pushnumber(L, count);
    else
        lua_pushnil(L);
#else
    lua_pushnil(L);
#endif
    return 1;
}

// How many more GDI objects the process can create (each one made is
// deleted again); nil off Windows. A drawing that leaks lowers it.
int probe_gdi_room(lua_State* L)
{
#if defined(_WIN32)
    lua_pushnumber(L, static_cast<lua_Number>(creatable_gdi_objects()));
#else
    lua_pushnil(L);
#endif
    return 1;
}

constexpr luaL_Reg probe_functions[] = {
    {"kind", probe_kind},
    {"is_null", probe_is_null},
    {"size", probe_size},
    {"bytes", probe_bytes},
    {"pixel", probe_pixel},
    {"gdi_objects", probe_gdi_objects},
    {"gdi_room", probe_gdi_room},
    {nullptr, nullptr},
};

} // namespace

extern "C" int luaopen_glyphkiln_probe(lua_State* L)
{
    luaL_register(L, "glyphkiln_probe", probe_functions);
    return 1;
}
