#include "tests/windows_threads/call_outcome.h"

#include "tests/support/windows/dll_state.h"

#include <cstdio>

namespace {

constexpr int DRAW_ARGUMENTS = 8;

void push_text(lua_State* L, const DrawCall& call)
{
    switch (call.text_kind) {
    case TextArgument::string:
        lua_pushlstring(L, call.text.data(), call.text.size());
        break;
    case TextArgument::nil:
        lua_pushnil(L);
        break;
    case TextArgument::table:
        lua_newtable(L);
        break;
    }
}

// FNV-1a, 64 bits.
std::uint64_t hash_bytes(const std::uint8_t* bytes, std::size_t size)
{
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001B3u;
    }
    return hash;
}

bool any_alpha(const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 3; i < size; i += 4)
        if (bytes[i])
            return true;
    return false;
}

std::string results_text(const CallOutcome& o)
{
    const char* kind = o.buffer_type == LUA_TUSERDATA        ? "full"
                       : o.buffer_type == LUA_TLIGHTUSERDATA ? (o.null_buffer ? "null" : "light")
                                                             : "other";
    char line[200];
    std::snprintf(line, sizeof line,
                  "%d results (%s, %g, %g, %g, %g), %u bytes, hash %016llx", o.result_count,
                  kind, o.width, o.height, o.origin_x, o.reserved,
                  static_cast<unsigned>(o.bytes), static_cast<unsigned long long>(o.hash));
    return line;
}

} // namespace

CallOutcome make_call(lua_State* L, const DrawCall& call)
{
    const int base = lua_gettop(L);
    push_drawtextcalcalpha(L);
    push_text(L, call);
    lua_pushlstring(L, call.face.data(), call.face.size());
    lua_pushinteger(L, call.height);
    lua_pushinteger(L, call.color);
    lua_pushinteger(L, call.spacing);
    lua_pushinteger(L, call.weight);
    lua_pushinteger(L, call.italic);
    lua_pushinteger(L, call.strikeout);
    protected_call(L, DRAW_ARGUMENTS, LUA_MULTRET, "drawtextcalcalpha");

    CallOutcome outcome{};
    outcome.result_count = lua_gettop(L) - base;
    const int first = base + 1;
    outcome.buffer_type = lua_type(L, first);
    outcome.null_buffer = lua_touserdata(L, first) == nullptr;
    outcome.width = lua_tonumber(L, first + 1);
    outcome.height = lua_tonumber(L, first + 2);
    outcome.origin_x = lua_tonumber(L, first + 3);
    outcome.reserved = lua_tonumber(L, first + 4);
    if (outcome.buffer_type == LUA_TUSERDATA) {
        outcome.bytes = lua_objlen(L, first);
        const auto* bytes = static_cast<const std::uint8_t*>(lua_touserdata(L, first));
        outcome.hash = hash_bytes(bytes, outcome.bytes);
        outcome.has_coverage = any_alpha(bytes, outcome.bytes);
    }
    lua_settop(L, base);
    return outcome;
}

std::string difference(const CallOutcome& expected, const CallOutcome& got)
{
    const bool same = expected.result_count == got.result_count &&
                      expected.buffer_type == got.buffer_type &&
                      expected.null_buffer == got.null_buffer && expected.width == got.width &&
                      expected.height == got.height && expected.origin_x == got.origin_x &&
                      expected.reserved == got.reserved && expected.bytes == got.bytes &&
                      expected.hash == got.hash;
    if (same)
        return {};
    return "expected " + results_text(expected) + "; got " + results_text(got);
}

std::string unexpected(const DrawCall& call, const CallOutcome& o)
{
    const bool five = o.result_count == 5 && o.reserved == 0;
    bool fits = false;
    const char* wanted = "";
    switch (call.expected) {
    case Expected::drawn:
        wanted = "a drawing with coverage";
        fits = five && o.buffer_type == LUA_TUSERDATA && o.width >= 1 && o.height >= 1 &&
               o.bytes == static_cast<std::size_t>(o.width * o.height * 4) && o.has_coverage;
        break;
    case Expected::no_input:
        wanted = "status -1";
        fits = five && o.buffer_type == LUA_TLIGHTUSERDATA && o.null_buffer && o.width == -1 &&
               o.height == 0 && o.origin_x == 0;
        break;
    case Expected::bitmap_failed:
        wanted = "status -3";
        fits = five && o.buffer_type == LUA_TLIGHTUSERDATA && o.null_buffer && o.width == -3 &&
               o.height == 0;
        break;
    }
    if (fits)
        return {};
    return std::string("wanted ") + wanted + ", got " + results_text(o);
}
