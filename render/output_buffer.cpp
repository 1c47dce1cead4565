#include "render/output_buffer.h"

namespace {

// Address used as the registry key of the allocating function.
const char allocator_key = 0;

void* allocator_slot()
{
    return const_cast<char*>(&allocator_key);
}

// The size, a light userdata at 1, as a new userdata.
int allocate_buffer(lua_State* L)
{
    const std::size_t size = *static_cast<const std::size_t*>(lua_touserdata(L, 1));
    lua_newuserdata(L, size);
    return 1;
}

int store_allocator(lua_State* L)
{
    lua_pushlightuserdata(L, allocator_slot());
    lua_pushcfunction(L, allocate_buffer);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

} // namespace

OutputBuffer new_output_buffer(lua_State* L, std::size_t size)
{
    // The allocating function is made once per state, in a protected call
    // (lua_pushcfunction allocates its closure); after that it is only read
    // from the registry, which allocates nothing, and called with lua_pcall,
    // which leaves the new userdata on the stack.
    lua_pushlightuserdata(L, allocator_slot());
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        if (lua_cpcall(L, store_allocator, nullptr) != 0)
            return {nullptr, true};
        lua_pushlightuserdata(L, allocator_slot());
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(L, &size);
    if (lua_pcall(L, 1, 1, 0) != 0)
        return {nullptr, true};
    return {static_cast<std::uint8_t*>(lua_touserdata(L, -1)), false};
}
