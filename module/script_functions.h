// The functions a script can call, as registered in the module table.
#pragma once

extern "C" {
#include <lua.h>
}

// Returns the module version 0, 2, 0.
int get_ver(lua_State* L);
