#include "render/output_buffer.h"

namespace {

// Address used as the registry key of the allocating function.
const char allocator_key = 0;

void* allocator_slot()
{
    return const_cast<char*>(&allocator_key);
}

int allocate_buffer(lua_State* L)
{
    const std::size_t size = *static_cast<const std::size_t*>(lua_touserdata(L, 1));
    lua_newuserdata(L, size);
    return 1;
}

int keep_allocator(lua_State* L)
{
    lua_pushlightuserdata(L, allocator_slot());
    lua_pushcfunction(L, allocate_buffer);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

} // namespace

OutputBuffer new_output_buffer(lua_State* L, std::size_t size)
{
    // Fetching a registry value and pushing light userdata allocate nothing;
    // what can raise (making the function, the call's own stack, the
    // userdata) runs in protected calls. The function is made once per state.
    lua_pushlightuserdata(L, allocator_slot());
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        if (lua_cpcall(L, keep_allocator, nullptr) != 0)
            return {nullptr, true};
        lua_pushlightuserdata(L, allocator_slot());
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(L, &size);
    if (lua_pcall(L, 1, 1, 0) != 0)
        return {nullptr, true};
    return {static_cast<std::uint8_t*>(lua_touserdata(L, -1)), false};
}
