// The module's own C++ allocations made to fail inside a call, one at a
// time: this program replaces the global operator new, and a call armed with
// an index fails that allocation of its thread (and only that one). Swept over
// every index of a call, on a thread that has drawn nothing yet and on one
// that has drawn the call before, each outcome must be the documented one:
// the same results as the call unharmed (an allocation a cache could do
// without) or Lua's memory error. Either way nothing of the platform layer
// stays alive, the thread's next call gives the unharmed results, and the
// thread leaves no caches behind when it ends.
#include "module/glyphkiln.h"
#include "platform/glyphs/ft_cache.h"
#include "platform/platform.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class Failure { bad_alloc, other_exception };

// Per thread, so that only the call's own thread is counted; plain values,
// which need no initialisation at thread start.
thread_local long allocations_until_failure = -1; // < 0: not armed
thread_local long allocations_counted = 0;
thread_local bool failure_made = false;
thread_local Failure failure_kind = Failure::bad_alloc;
// Whether FreeType's own allocations count too (and may be the one to fail).
thread_local bool freetype_counts = false;

__attribute__((noinline)) void debug_failure_point() { asm volatile(""); }
// True when this allocation is the one to fail.
bool fail_this_one()
{
    if (allocations_until_failure < 0)
        return false;
    ++allocations_counted;
    if (allocations_until_failure-- != 0)
        return false;
    failure_made = true;
    debug_failure_point();
    return true;
}

bool freetype_allocation_fails_here()
{
    return freetype_counts && fail_this_one();
}

void* allocate(std::size_t size, std::size_t alignment)
{
    if (size == 0)
        size = 1;
    void* block = alignment > alignof(std::max_align_t)
                      ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                      : std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* throwing_new(std::size_t size, std::size_t alignment)
{
    if (fail_this_one()) {
        if (failure_kind == Failure::other_exception)
            throw std::length_error("allocation made to fail");
        throw std::bad_alloc();
    }
    return allocate(size, alignment);
}

void* nothrow_new(std::size_t size, std::size_t alignment) noexcept
{
    if (fail_this_one())
        return nullptr;
    try {
        return allocate(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void* operator new(std::size_t size) { return throwing_new(size, 0); }
void* operator new[](std::size_t size) { return throwing_new(size, 0); }
void* operator new(std::size_t size, std::align_val_t a)
{
    return throwing_new(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return throwing_new(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return nothrow_new(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return nothrow_new(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return nothrow_new(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return nothrow_new(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

struct Call {
    const char* name;
    const char* text; // code page 932
    const char* face;
    int height, color, spacing, weight, italic, strikeout;
};

// Every path of a drawing that keeps or builds something of its own: plain
// and fallback glyphs, a colour strike scaled, synthetic styles and the
// strike-out, shaping, vertical forms, a Windows name, glyphs too large to
// keep, spacing, and the failed statuses.
const Call calls[] = {
    {"latin", "Hello, World", "DejaVu Sans", -48, 0x336699, 0, 400, 0, 0},
    {"fallback", "A\x93\xfa\x96\x7b\x8c\xea", "DejaVu Sans", 24, 0, 0, 400, 0, 0},
    {"emoji", "{1F600}!", "Noto Sans CJK JP", -40, 0xFFFFFF, 0, 400, 0, 0},
    {"synthetic", "Bold italic", "IPAGothic", -32, 0x102030, 2, 700, 1, 1},
    {"shaped", "{645}{631}{62D}{628}{627}", "DejaVu Sans", -32, 0, 0, 400, 0, 0},
    {"vertical", "\x82\xa0\x81\x5b\x81\x42", "@Noto Sans CJK JP", -32, 0, 0, 400, 0, 0},
    {"windows_name", "Text \x82\xa0", "MS Gothic", 20, 0, -3, 400, 0, 0},
    {"large", "Ag{1F600}", "DejaVu Sans", -600, 0, 0, 400, 0, 0},
    {"empty", "", "DejaVu Sans", -48, 0, 0, 400, 0, 0},
};

// What a call gave: an error message, or its four numbers and bytes.
struct Outcome {
    std::string error;
    double width = 0, height = 0, origin = 0, reserved = 0;
    std::string bytes;
    bool null_buffer = false;

    bool operator==(const Outcome& o) const
    {
        return error == o.error && width == o.width && height == o.height &&
               origin == o.origin && reserved == o.reserved && bytes == o.bytes &&
               null_buffer == o.null_buffer;
    }
};

std::string describe(const Outcome& o)
{
    if (!o.error.empty())
        return "error \"" + o.error + "\"";
    return std::to_string(static_cast<long>(o.width)) + " x " +
           std::to_string(static_cast<long>(o.height)) + ", origin " +
           std::to_string(static_cast<long>(o.origin)) + ", " + std::to_string(o.bytes.size()) +
           " bytes";
}

// A state whose allocator is Lua's own (malloc), untouched by the hook.
void PrintTo(const Outcome& o, std::ostream* out) { *out << describe(o); }
void PrintTo(const Call& c, std::ostream* out) { *out << c.name; }

// The trace lines of the escapes go nowhere while the sweeps run.
struct QuietStdout {
    int saved;
    QuietStdout()
    {
        std::fflush(stdout);
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;
};

struct State {
    lua_State* L = luaL_newstate();
    State()
    {
        luaL_openlibs(L);
        lua_pushcfunction(L, luaopen_glyphkiln);
        lua_call(L, 0, 1);
        lua_getfield(L, -1, "drawtextcalcalpha");
        lua_replace(L, -2);
        lua_setfield(L, LUA_REGISTRYINDEX, "draw");
    }
    ~State() { lua_close(L); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

// One call; with failure_index >= 0 the allocation of that index fails.
Outcome draw(State& state, const Call& c, long failure_index = -1)
{
    lua_State* L = state.L;
    lua_getfield(L, LUA_REGISTRYINDEX, "draw");
    lua_pushstring(L, c.text);
    lua_pushstring(L, c.face);
    for (int n : {c.height, c.color, c.spacing, c.weight, c.italic, c.strikeout})
        lua_pushinteger(L, n);
    allocations_counted = 0;
    failure_made = false;
    allocations_until_failure = failure_index;
    const int status = lua_pcall(L, 8, 5, 0);
    allocations_until_failure = -1;
    Outcome o;
    if (status != 0) {
        const char* message = lua_tostring(L, -1);
        o.error = message ? message : "(not a string)";
        lua_pop(L, 1);
        return o;
    }
    o.width = lua_tonumber(L, -4);
    o.height = lua_tonumber(L, -3);
    o.origin = lua_tonumber(L, -2);
    o.reserved = lua_tonumber(L, -1);
    if (lua_type(L, -5) == LUA_TUSERDATA)
        o.bytes.assign(static_cast<const char*>(lua_touserdata(L, -5)), lua_objlen(L, -5));
    else
        o.null_buffer = lua_type(L, -5) == LUA_TLIGHTUSERDATA && !lua_touserdata(L, -5);
    lua_pop(L, 5);
    return o;
}

struct Trial {
    bool failed_one = false; // the index was reached
    long allocations = 0;    // the call's allocations, when it was not
    Outcome outcome;
    Outcome next;            // the call made again, unharmed
    int live_after = 0;
};

// On a thread of its own, which ends (and releases its caches) with it.
Trial run_trial(const Call& c, long index, bool warm, Failure kind, bool freetype)
{
    Trial t;
    const QuietStdout quiet;
    std::thread([&] {
        State state;
        freetype_counts = freetype;
        if (warm)
            draw(state, c);
        failure_kind = kind;
        t.outcome = draw(state, c, index);
        failure_kind = Failure::bad_alloc;
        t.failed_one = failure_made;
        t.allocations = allocations_counted;
        t.live_after = platform_live_objects();
        t.next = draw(state, c);
    }).join();
    return t;
}

constexpr const char* MEMORY_ERROR = "not enough memory";
constexpr const char* OWN_ERROR = "glyphkiln: text drawing failed";

struct Sweep {
    long indices = 0;  // allocations of the call
    long errors = 0;   // calls that raised an error
    long own_errors = 0; // of them, the module's own
    long unharmed = 0; // calls that gave the results all the same
    long no_font = 0, no_bitmap = 0;
    std::string status_indices;
};

Sweep sweep(const Call& c, bool warm, Failure kind, bool freetype = false)
{
    SCOPED_TRACE(std::string(c.name) + (warm ? ", drawn before" : ", first call of its thread"));
    freetype_allocation_fails.store(freetype_allocation_fails_here);
    const Trial unharmed = run_trial(c, -1, warm, kind, freetype);
    const Outcome& reference = unharmed.outcome;
    EXPECT_EQ(reference.error, "");
    EXPECT_EQ(unharmed.next, reference) << describe(unharmed.next);
    const int caches_before = platform_thread_caches();
    Sweep s;
    for (long index = 0;; ++index) {
        const Trial t = run_trial(c, index, warm, kind, freetype);
        if (!t.failed_one) {
            EXPECT_EQ(t.outcome, reference) << describe(t.outcome);
            s.indices = index;
            break;
        }
        if (!t.outcome.error.empty()) {
            ++s.errors;
            if (kind == Failure::other_exception && t.outcome.error == OWN_ERROR)
                ++s.own_errors;
            else
                EXPECT_EQ(t.outcome.error, MEMORY_ERROR) << "allocation " << index;
        } else if (t.outcome == reference) {
            ++s.unharmed;
        } else if (t.outcome.null_buffer && t.outcome.height == 0 && t.outcome.reserved == 0 &&
                   (t.outcome.width == -2 || t.outcome.width == -3)) {
            ++(t.outcome.width == -2 ? s.no_font : s.no_bitmap);
            s.status_indices += " " + std::to_string(index);
        } else {
            ADD_FAILURE() << "allocation " << index << " failed: " << describe(t.outcome);
        }
        EXPECT_EQ(t.live_after, 0) << "allocation " << index << " failed";
        EXPECT_EQ(t.next, reference)
            << "the call after allocation " << index << " failed: " << describe(t.next);
        EXPECT_EQ(platform_thread_caches(), caches_before) << "allocation " << index;
        if (testing::Test::HasFailure())
            break;
    }
    return s;
}

class AllocationFailure : public testing::TestWithParam<Call> {};

TEST_P(AllocationFailure, EveryIndexGivesTheResultsOrTheMemoryError)
{
    for (bool warm : {false, true}) {
        const Sweep s = sweep(GetParam(), warm, Failure::bad_alloc);
        // The sweep proves nothing of a call that allocates nothing.
        if (!warm) {
            EXPECT_GT(s.errors, 0) << "no allocation of the call could fail it";
        }
        std::printf("%s, %s: %ld allocations, %ld failed the call, %ld did not, -2 %ld, -3 %ld:%s\n",
                    GetParam().name, warm ? "drawn before" : "first call", s.indices, s.errors,
                    s.unharmed, s.no_font, s.no_bitmap, s.status_indices.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, AllocationFailure, testing::ValuesIn(calls),
                         [](const testing::TestParamInfo<Call>& info) {
                             return std::string(info.param.name);
                         });

// FreeType's own allocations fail in turn as well, through the hook its
// allocator asks: FreeType reports some shortages only as a missing face or
// glyph, or not at all (a driver it could not add). The large call is left
// out: FreeType 2.12.1 reads through a null pointer inside FT_Load_Glyph when
// an allocation fails there at that size.
std::vector<Call> calls_but_large()
{
    std::vector<Call> some;
    for (const Call& c : calls)
        if (std::string(c.name) != "large")
            some.push_back(c);
    return some;
}

class FreeTypeAllocationFailure : public testing::TestWithParam<Call> {};

TEST_P(FreeTypeAllocationFailure, EveryIndexGivesTheResultsOrTheMemoryError)
{
    for (bool warm : {false, true}) {
        const Sweep s = sweep(GetParam(), warm, Failure::bad_alloc, true);
        std::printf("%s with FreeType's, %s: %ld allocations, %ld failed the call, %ld did not, "
                    "-2 %ld, -3 %ld\n",
                    GetParam().name, warm ? "drawn before" : "first call", s.indices, s.errors,
                    s.unharmed, s.no_font, s.no_bitmap);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, FreeTypeAllocationFailure, testing::ValuesIn(calls_but_large()),
                         [](const testing::TestParamInfo<Call>& info) {
                             return std::string(info.param.name);
                         });

// Any other exception reaching the entry point gives the module's own error;
// one the platform's operations catch makes them fail as out of memory.
TEST(AllocationFailure, OtherExceptionsGiveTheModulesError)
{
    long own_error = 0;
    for (const Call& c : calls) {
        const Sweep s = sweep(c, false, Failure::other_exception);
        own_error += s.own_errors;
    }
    EXPECT_GT(own_error, 0);
}

} // namespace
