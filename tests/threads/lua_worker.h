// One Lua 5.1 state with glyphkiln loaded by require, as a host thread keeps
// it, and drawtextcalcalpha called through it.
#pragma once

#include "tests/threads/draw_calls.h"

extern "C" {
#include <lua.h>
}

#include <cstddef>
#include <cstdint>
#include <string>

// Everything a call gave back: the five results, the buffer's bytes as a hash,
// or the error it raised.
struct DrawResult {
    std::string error;
    bool null_buffer;
    long long width;
    long long height;
    long long origin_x;
    long long fifth;
    std::size_t bytes;
    std::uint64_t hash;

    bool operator==(const DrawResult& other) const;
};

std::string describe(const DrawResult& result);

// Allocations beyond limit bytes in use fail (0: no limit). Fixed: the Lua
// in use would not take it, and no limit applies.
struct CountingAllocator {
    std::size_t in_use = 0;
    std::size_t limit = 0;
    bool fixed = false;
};

class LuaWorker {
public:
    // cpath empty: the module linked into this program, through
    // package.preload; otherwise the module file found through that pattern.
    explicit LuaWorker(const std::string& cpath);
    ~LuaWorker();
    LuaWorker(const LuaWorker&) = delete;
    LuaWorker& operator=(const LuaWorker&) = delete;

    // Empty unless the state or the require failed.
    const std::string& error() const { return error_; }
    // With headroom, the state may take only that many more bytes during the
    // call (the arguments are pushed first).
    DrawResult draw(const DrawCall& call, std::size_t headroom = 0);
    CountingAllocator& allocator() { return allocator_; }

private:
    CountingAllocator allocator_;
    lua_State* L_ = nullptr;
    int draw_ref_ = -2; // LUA_NOREF, from lauxlib.h
    std::string error_;
};
