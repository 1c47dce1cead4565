#include "pixel_buffer.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstddef>

PixelBuffer check_pixel_buffer(lua_State* L, int index)
{
    // A failed call's null light userdata is refused here too.
    luaL_argcheck(L, lua_type(L, index) == LUA_TUSERDATA, index,
                  "pixel buffer expected (a failed call returns none)");
    const lua_Integer width = luaL_checkinteger(L, index + 1);
    const lua_Integer height = luaL_checkinteger(L, index + 2);
    luaL_argcheck(L, width >= 1 && width <= INT32_MAX / 4, index + 1, "width out of range");
    luaL_argcheck(L, height >= 1 && height <= INT32_MAX, index + 2, "height out of range");
    const std::size_t size = lua_objlen(L, index);
    // Compared by division: width * height * 4 may not fit in size_t on a
    // 32-bit host.
    luaL_argcheck(L, size % (static_cast<std::size_t>(width) * 4) == 0
                         && size / (static_cast<std::size_t>(width) * 4)
                                == static_cast<std::size_t>(height),
                  index, "buffer size is not width * height * 4");
    return {static_cast<const unsigned char*>(lua_touserdata(L, index)),
            static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}
