#include "module/script_functions.h"
#include "module/version.h"

int get_ver(lua_State* L)
{
    lua_pushinteger(L, glyphkiln_version_major);
    lua_pushinteger(L, glyphkiln_version_minor);
    lua_pushinteger(L, glyphkiln_version_patch);
    return 3;
}
