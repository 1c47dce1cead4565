// The output pixel buffer: a full userdata of the calling Lua state.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#include <lua.h>
}

struct OutputBuffer {
    std::uint8_t* bytes;  // null when lua_error
    bool lua_error;
};

// Allocates size bytes as a new userdata in a protected call. On success the
// userdata is pushed and bytes is its memory; when the state cannot allocate
// it, its error value is pushed instead and lua_error is set. Never raises,
// so the caller's objects are released normally before the error goes on.
OutputBuffer new_output_buffer(lua_State* L, std::size_t size);
