#include "pngwrite.h"

#include "canvas.h"
#include "pixel_buffer.h"
#include "png_file.h"

extern "C" {
#include <lauxlib.h>
}

namespace {

// pngwrite.write(path, buffer, width, height) -> true, or nil and a message.
// The buffer's straight alpha becomes the PNG's alpha channel.
int write(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    const PixelBuffer buffer = check_pixel_buffer(L, 2);
    const PngWriteResult written =
        write_png_file(path, PngLayout::bgra, buffer.width, buffer.height, buffer.bytes);
    if (written.ok) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", path, written.message);
    return 2;
}

constexpr luaL_Reg functions[] = {
    {"write", write},
    {"canvas", canvas_new},
    {nullptr, nullptr},
};

} // namespace

extern "C" int luaopen_pngwrite(lua_State* L)
{
    luaL_register(L, "pngwrite", functions);
    return 1;
}
