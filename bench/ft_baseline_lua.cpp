#include "bench/ft_baseline_lua.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstdint>
#include <new>

namespace {

struct LuaBaseline {
    FtBaseline* baseline;
    const FontFile* font;
    int ppem;
    std::u32string code_points;  // scratch of the call, kept
};

void decode_utf8(const char* text, std::size_t bytes, std::u32string& out)
{
    out.clear();
    for (std::size_t i = 0; i < bytes;) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < bytes; ++k)
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
}

// No object with a destructor is alive on this frame when Lua may raise.
int draw(lua_State* L)
{
    auto* self = static_cast<LuaBaseline*>(lua_touserdata(L, lua_upvalueindex(1)));
    std::size_t bytes = 0;
    const char* text = luaL_checklstring(L, 1, &bytes);
    const auto color = static_cast<std::uint32_t>(luaL_checkinteger(L, 4));
    decode_utf8(text, bytes, self->code_points);
    const BaselineLayout layout =
        ft_baseline_layout(*self->baseline, *self->font, self->ppem, self->code_points);
    if (layout.width < 1) {
        lua_pushnil(L);
        return 1;
    }
    auto* pixels = static_cast<std::uint32_t*>(
        lua_newuserdata(L, static_cast<std::size_t>(layout.width) * layout.height * 4));
    if (!ft_baseline_render(*self->baseline, *self->font, self->ppem, layout, color, pixels))
        return luaL_error(L, "the baseline cannot draw");
    lua_pushinteger(L, layout.width);
    lua_pushinteger(L, layout.height);
    return 3;
}

int collect(lua_State* L)
{
    static_cast<LuaBaseline*>(lua_touserdata(L, 1))->~LuaBaseline();
    return 0;
}

} // namespace

void register_lua_baseline(lua_State* L, const std::string& key, FtBaseline& baseline,
                           const FontFile& font, int ppem)
{
    void* memory = lua_newuserdata(L, sizeof(LuaBaseline));
    new (memory) LuaBaseline{&baseline, &font, ppem, {}};
    lua_newtable(L);
    lua_pushcfunction(L, collect);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, draw, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, key.c_str());
}
