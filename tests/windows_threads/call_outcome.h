// What one drawtextcalcalpha call gave, in a form two threads' calls can be
// compared by: the results and a hash of the buffer's bytes.
#pragma once

#include "tests/windows_threads/call_table.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <lua.h>
}

struct CallOutcome {
    int result_count;
    int buffer_type;    // LUA_TUSERDATA, LUA_TLIGHTUSERDATA, ...
    bool null_buffer;
    double width;       // or the status
    double height;
    double origin_x;
    double reserved;
    std::size_t bytes;  // of the buffer: lua_objlen
    std::uint64_t hash; // of the bytes
    bool has_coverage;  // an alpha byte above 0
};

// Calls drawtextcalcalpha of L's module (protected: a Lua error throws).
CallOutcome make_call(lua_State* L, const DrawCall& call);

// Empty when a is b, else what differs.
std::string difference(const CallOutcome& expected, const CallOutcome& got);

// Empty when the outcome is what the call must give, else why not.
std::string unexpected(const DrawCall& call, const CallOutcome& outcome);
