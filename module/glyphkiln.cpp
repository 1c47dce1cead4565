#include "module/glyphkiln.h"

#include "module/script_functions.h"

extern "C" {
#include <lauxlib.h>
}

namespace {

// Constant-initialised: loading the module file runs no code of ours.
constexpr luaL_Reg function_table[] = {
    {"get_ver", get_ver},
    {"drawtextcalcalpha", drawtextcalcalpha},
    {nullptr, nullptr},
};

} // namespace

extern "C" int luaopen_glyphkiln(lua_State* L)
{
    luaL_register(L, "glyphkiln", function_table);
    return 1;
}
