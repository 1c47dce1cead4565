// A Lua state that cannot allocate the output buffer: the memory error
// reaches the script, nothing of the platform layer stays alive, and the
// state goes on working.
#include "tests/harness/lua_harness.h"

#include "platform/platform.h"
#include "render/render_text.h"

extern "C" {
#include <lauxlib.h>
}

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

struct AllocationLimit {
    std::size_t largest_block;
    long refused;
};

void* limited_allocate(void* limit_data, void* block, std::size_t, std::size_t size)
{
    auto* limit = static_cast<AllocationLimit*>(limit_data);
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    if (size > limit->largest_block) {
        ++limit->refused;
        return nullptr;
    }
    return std::realloc(block, size);
}

constexpr std::size_t ONE_MIB = 1 << 20;

// Nine M at height -200: about 1500 x 233 pixels, more than 1 MiB.
constexpr const char* BIG_DRAWING =
    "string.rep('M', 9), 'DejaVu Sans', -200, 0, 0, 400, 0, 0";

TEST(MemoryError, ReachesTheScriptAndReleasesEverything)
{
    AllocationLimit limit{ONE_MIB, 0};
    lua_State* L = lua_newstate(limited_allocate, &limit);
    ASSERT_NE(L, nullptr);
    open_harness_libraries(L);

    EXPECT_EQ(run_lua_chunk(L, std::string(R"(
        local draw = require("glyphkiln").drawtextcalcalpha
        for i = 1, 20 do
            local ok, err = pcall(draw, )") + BIG_DRAWING + R"()
            assert(not ok, "call " .. i .. " returned")
            assert(err == "not enough memory", "call " .. i .. ": " .. tostring(err))
        end
        -- The state is usable, and a drawing that fits the limit is made.
        local buffer, width, height = draw("MM", "DejaVu Sans", -48, 0, 0, 400, 0, 0)
        assert(width >= 1 and height >= 1, "small drawing: " .. tostring(width))
    )"),
              "");
    EXPECT_EQ(limit.refused, 20) << "exactly the buffers were refused";
    EXPECT_EQ(platform_live_objects(), 0);
    EXPECT_EQ(lua_gettop(L), 0);

    // Without the limit the same drawing succeeds: the size was the cause.
    limit.largest_block = static_cast<std::size_t>(-1);
    EXPECT_EQ(run_lua_chunk(L, std::string(R"(
        local buffer, width = require("glyphkiln").drawtextcalcalpha()") + BIG_DRAWING + R"()
        assert(width >= 1, "big drawing: " .. tostring(width))
    )"),
              "");
    lua_close(L);
    EXPECT_EQ(platform_live_objects(), 0);
}

// The buffer refused, and a state that can allocate nothing more at all (not
// even what the first drawing in a state sets up).
TEST(MemoryError, RenderTextLeavesTheErrorValueAndNothingElse)
{
    for (std::size_t largest_block : {ONE_MIB, std::size_t{0}}) {
        SCOPED_TRACE(largest_block);
        AllocationLimit limit{static_cast<std::size_t>(-1), 0};
        lua_State* L = lua_newstate(limited_allocate, &limit);
        ASSERT_NE(L, nullptr);
        lua_pushliteral(L, "below");
        limit.largest_block = largest_block;

        const DrawParams params{-200, 0, 0, 400, 0, 0, 0};
        const DrawResult result = render_text(L, L"MMMMMMMMM", L"DejaVu Sans", params);
        EXPECT_TRUE(result.lua_error_pending);
        EXPECT_GE(limit.refused, 1);
        EXPECT_EQ(platform_live_objects(), 0);
        ASSERT_EQ(lua_gettop(L), 2);
        ASSERT_EQ(lua_type(L, -1), LUA_TSTRING);
        EXPECT_STREQ(lua_tostring(L, -1), "not enough memory");
        EXPECT_STREQ(lua_tostring(L, -2), "below");
        limit.largest_block = static_cast<std::size_t>(-1);
        lua_close(L);
    }
}

} // namespace
