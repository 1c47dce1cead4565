#include "module/script_functions.h"

int get_ver(lua_State* L)
{
    lua_pushinteger(L, 0);
    lua_pushinteger(L, 2);
    lua_pushinteger(L, 0);
    return 3;
}
