#include "render/output_buffer.h"

namespace {

// Address used as a registry key: lua_cpcall drops what its function
// returns, so the new userdata waits there until it is on our stack.
const char parked_buffer_key = 0;

void* parked_buffer_slot()
{
    return const_cast<char*>(&parked_buffer_key);
}

int allocate_parked_buffer(lua_State* L)
{
    const std::size_t size = *static_cast<const std::size_t*>(lua_touserdata(L, 1));
    lua_pushlightuserdata(L, parked_buffer_slot());
    lua_newuserdata(L, size);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

} // namespace

OutputBuffer new_output_buffer(lua_State* L, std::size_t size)
{
    // lua_cpcall creates its function's closure inside the protection, so
    // no allocation of this path can raise outside it (lua_pushcfunction
    // + lua_pcall would allocate the closure unprotected).
    if (lua_cpcall(L, allocate_parked_buffer, &size) != 0)
        return {nullptr, true};

    lua_pushlightuserdata(L, parked_buffer_slot());
    lua_rawget(L, LUA_REGISTRYINDEX);
    // Clearing an existing key allocates nothing; the stack now anchors it.
    lua_pushlightuserdata(L, parked_buffer_slot());
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return {static_cast<std::uint8_t*>(lua_touserdata(L, -1)), false};
}
