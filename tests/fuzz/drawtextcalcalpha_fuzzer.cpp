// The whole drawtextcalcalpha through a Lua state: the fuzz input becomes the
// call's arguments (any types, huge and negative numbers, long and invalid
// strings, escapes) and, now and then, an allocation of the state that fails.
// Every call must give five results of the documented shape, or the state's
// memory error when an allocation was refused, and leave no platform object
// alive. Leaks show when the state is closed (LeakSanitizer).
//
// Input: an allocation-failure byte, an argument count, then per argument a
// kind byte and its value. Heights and spacings are kept to a few hundred
// pixels unless the kind byte lets the raw value through (one in sixteen), so
// that executions stay fast while the extremes are still tried.
#include "module/glyphkiln.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <sanitizer/lsan_interface.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr int ARGUMENTS_MAX = 10;
constexpr std::size_t STRING_BYTES_MAX = 12000;
// The state's whole budget: a larger buffer gives its memory error.
constexpr std::size_t STATE_BYTES_MAX = std::size_t{64} << 20;
constexpr double HEIGHT_CAP_SHORT_TEXT = 300;
constexpr double HEIGHT_CAP_LONG_TEXT = 16;
constexpr std::size_t SHORT_TEXT_BYTES = 16;
constexpr double SPACING_CAP = 64;

constexpr double EXTREMES[] = {
    0, 1, -1, 2147483647.0, -2147483648.0, 2147483648.0, -2147483649.0, 4294967295.0,
    4294967296.0, 65535, -65535, 65536, 100000, -100000, 1e300, -1e300, 0.5, -0.5,
    9007199254740993.0,
};

const char* const FACES[] = {
    "DejaVu Sans", "Noto Sans CJK JP", "IPAGothic", "Liberation Sans", "DejaVu Sans Bold",
    "Noto Color Emoji", "", "No Such Face", "DEJAVU SANS", "IPA\203S\203V\203b\203N",
};

// Strings that Lua converts to numbers; none is a large height (those come
// from the raw numbers, which are rarer).
const char* const NUMERIC_STRINGS[] = {
    "-24", "0x10", " 12 ", "2e2", "-2147483648", "2147483647", "nan", "inf", "-inf",
    "99999999999", "0x7FFFFFFF", "-0", "12abc", "",
};

[[noreturn]] void fail(const char* what, double a = 0, double b = 0)
{
    std::fprintf(stderr, "drawtextcalcalpha: %s (%g, %g)\n", what, a, b);
    std::abort();
}

// The state's allocator: a byte budget, and an optional failure of the
// n-th allocation once the call has started.
struct Allocations {
    std::size_t bytes;
    bool armed;
    unsigned fail_at;  // 0: never
    unsigned count;
    bool refused;
};

void* allocate(void* ud, void* block, std::size_t old_size, std::size_t new_size)
{
    auto* a = static_cast<Allocations*>(ud);
    if (new_size == 0) {
        std::free(block);
        a->bytes -= old_size;
        return nullptr;
    }
    const bool grows = new_size > old_size;
    if (grows && a->armed) {
        ++a->count;
        if (a->count == a->fail_at || a->bytes - old_size + new_size > STATE_BYTES_MAX) {
            a->refused = true;
            return nullptr;
        }
    }
    void* moved = std::realloc(block, new_size);
    if (moved)
        a->bytes = a->bytes - old_size + new_size;
    else if (grows)
        a->refused = true;
    return moved;
}

int some_function(lua_State*)
{
    return 0;
}

double clamp_magnitude(double v, double cap)
{
    if (!std::isfinite(v))
        return 0;
    return std::fabs(v) > cap ? std::fmod(v, cap + 1) : v;
}

std::string take_bytes(FuzzInput& in, std::size_t count)
{
    if (count > in.size)
        count = in.size;
    std::string s(reinterpret_cast<const char*>(in.data), count);
    in.data += count;
    in.size -= count;
    return s;
}

struct Decoded {
    int count;
    std::size_t text_bytes;
};

// Pushes argument `position` (1-based) from the input.
void push_argument(lua_State* L, FuzzInput& in, int position, Decoded& decoded)
{
    const std::uint8_t kind = take_u8(in);
    const bool raw = kind >> 4 == 0xF;
    double number = 0;
    bool is_number = false;
    switch (kind % 16) {
    case 0: lua_pushnil(L); return;
    case 1: lua_pushboolean(L, kind & 0x10); return;
    case 2: number = static_cast<std::int8_t>(take_u8(in)); is_number = true; break;
    case 3: number = take_i32(in); is_number = true; break;
    case 4: {
        std::uint64_t bits = take_u32(in);
        bits |= std::uint64_t{take_u32(in)} << 32;
        std::memcpy(&number, &bits, sizeof number);
        is_number = true;
        break;
    }
    case 5:
        number = EXTREMES[take_u8(in) % (sizeof EXTREMES / sizeof EXTREMES[0])];
        is_number = true;
        break;
    case 6:
    case 7: {
        const std::string s = take_bytes(in, take_u8(in) % 64);
        if (position == 1)
            decoded.text_bytes = s.size();
        lua_pushlstring(L, s.data(), s.size());
        return;
    }
    case 8: {
        // A piece repeated, up to STRING_BYTES_MAX bytes: long texts.
        const std::string piece = take_bytes(in, 1 + take_u8(in) % 8);
        std::size_t repeats = take_u16(in);
        std::string s;
        while (repeats-- > 0 && s.size() + piece.size() <= STRING_BYTES_MAX)
            s += piece;
        if (position == 1)
            decoded.text_bytes = s.size();
        lua_pushlstring(L, s.data(), s.size());
        return;
    }
    case 9:
        lua_pushstring(L, NUMERIC_STRINGS[take_u8(in) %
                                          (sizeof NUMERIC_STRINGS / sizeof NUMERIC_STRINGS[0])]);
        return;
    case 10: lua_createtable(L, 0, 0); return;
    case 11: lua_pushcfunction(L, some_function); return;
    case 12: lua_pushlightuserdata(L, take_u8(in) % 2 ? &decoded : nullptr); return;
    case 13: lua_newuserdata(L, take_u8(in)); return;
    default:
        lua_pushstring(L, FACES[take_u8(in) % (sizeof FACES / sizeof FACES[0])]);
        if (position == 1)
            decoded.text_bytes = std::strlen(lua_tostring(L, -1));
        return;
    }
    if (is_number && !raw) {
        if (position == 3)
            number = clamp_magnitude(number, decoded.text_bytes <= SHORT_TEXT_BYTES
                                                 ? HEIGHT_CAP_SHORT_TEXT
                                                 : HEIGHT_CAP_LONG_TEXT);
        else if (position == 5)
            number = clamp_magnitude(number, SPACING_CAP);
    }
    lua_pushnumber(L, number);
}

std::uint32_t expected_colour(lua_State* L, int index)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(lua_tointeger(L, index))) &
           0x00FFFFFF;
}

void check_results(lua_State* L, int base, std::uint32_t colour)
{
    const int count = lua_gettop(L) - base;
    if (count != 5)
        fail("results other than five", count);
    for (int i = 2; i <= 5; ++i)
        if (lua_type(L, base + i) != LUA_TNUMBER)
            fail("a result that is not a number", i, lua_type(L, base + i));
    const double width = lua_tonumber(L, base + 2);
    const double height = lua_tonumber(L, base + 3);
    const double origin_x = lua_tonumber(L, base + 4);
    const double reserved = lua_tonumber(L, base + 5);
    if (reserved != 0)
        fail("reserved is not 0", reserved);

    if (width >= 1) {
        if (lua_type(L, base + 1) != LUA_TUSERDATA)
            fail("a drawing without a full userdata", width, lua_type(L, base + 1));
        if (height < 1 || origin_x < 0)
            fail("a drawing with a bad height or origin", height, origin_x);
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (lua_objlen(L, base + 1) != pixels * 4)
            fail("buffer size is not width x height x 4", static_cast<double>(lua_objlen(L, base + 1)),
                 static_cast<double>(pixels * 4));
        // Pixels are B, G, R, A in memory: as little-endian words, the low
        // 24 bits are the colour 0x00RRGGBB itself.
        const auto* bytes = static_cast<const std::uint8_t*>(lua_touserdata(L, base + 1));
        for (std::size_t p = 0; p < pixels; ++p) {
            std::uint32_t word;
            std::memcpy(&word, bytes + p * 4, sizeof word);
            if ((word & 0x00FFFFFF) != colour)
                fail("a pixel without the text colour", static_cast<double>(p), word);
        }
        return;
    }
    if (lua_type(L, base + 1) != LUA_TLIGHTUSERDATA || lua_touserdata(L, base + 1) != nullptr)
        fail("a failure without the null light userdata", width, lua_type(L, base + 1));
    if (width == -3) {
        if (height != 0 || origin_x < 0)
            fail("STATUS_BITMAP_FAILED with a height or a negative origin", height, origin_x);
    } else if (width == -1 || width == -2 || width == 0) {
        if (height != 0 || origin_x != 0)
            fail("a failure with a height or origin", height, origin_x);
    } else {
        fail("an unknown status", width);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Escapes write trace lines to the standard output.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    // fontconfig 2.14 loses a pattern of each <rejectfont> it parses (Debian
    // rejects bitmap fonts so), once per catalog. The catalog is made here,
    // where that loss is not counted; what any input leaks still shows.
    __lsan_disable();
    DeleteObject(CreateFontW(12, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, L"DejaVu Sans"));
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    Allocations allocations{0, false, 0, 0, false};
    const std::uint8_t failure = take_u8(in);
    // One input in four refuses one of the call's first 64 allocations.
    allocations.fail_at = failure % 4 == 0 ? 1 + failure / 4 : 0;

    lua_State* L = lua_newstate(allocate, &allocations);
    if (!L)
        fail("no Lua state");
    lua_pushcfunction(L, luaopen_glyphkiln);
    if (lua_pcall(L, 0, 1, 0) != 0)
        fail("loading the module failed");
    lua_getfield(L, -1, "drawtextcalcalpha");
    if (lua_type(L, -1) != LUA_TFUNCTION)
        fail("drawtextcalcalpha not registered");

    const int base = lua_gettop(L) - 1;  // below the function
    Decoded decoded{take_u8(in) % (ARGUMENTS_MAX + 1), 0};
    for (int i = 1; i <= decoded.count; ++i)
        push_argument(L, in, i, decoded);
    const std::uint32_t colour = decoded.count >= 4 ? expected_colour(L, base + 1 + 4) : 0;

    allocations.armed = true;
    const int status = lua_pcall(L, decoded.count, LUA_MULTRET, 0);
    allocations.armed = false;

    if (platform_live_objects() != 0)
        fail("platform objects left alive", platform_live_objects());
    if (status == 0) {
        check_results(L, base, colour);
    } else {
        // Only the state's own memory error may come out, and only when an
        // allocation was refused.
        const char* message = lua_tostring(L, -1);
        const bool memory_error =
            status == LUA_ERRMEM || (message && std::strcmp(message, "not enough memory") == 0);
        if (!memory_error || !allocations.refused) {
            std::fprintf(stderr, "drawtextcalcalpha raised: status %d, %s\n", status,
                         message ? message : "(no message)");
            std::abort();
        }
    }
    lua_close(L);
    if (allocations.bytes != 0)
        fail("the state kept memory after closing", static_cast<double>(allocations.bytes));
    return 0;
}
