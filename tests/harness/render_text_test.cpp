// render_text on the Lua stack: one value pushed on success, none on a
// failure, the values below left alone; and nothing left in the layer.
#include "render/render_text.h"

#include "platform/platform.h"

extern "C" {
#include <lauxlib.h>
}

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>

namespace {

constexpr DrawParams PLAIN{-48, 0, 0, 400, 0, 0, 0};

struct LuaState {
    lua_State* L = luaL_newstate();
    ~LuaState() { lua_close(L); }
};

struct FailureCase {
    const char* name;
    const wchar_t* text;
    const wchar_t* face;
    std::int32_t spacing;
    std::int32_t status;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderTextFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(RenderTextFailure, LeavesTheStackAsItWas)
{
    const FailureCase& c = GetParam();
    LuaState state;
    lua_pushliteral(state.L, "below");
    DrawParams params = PLAIN;
    params.spacing = c.spacing;

    const DrawResult result = render_text(state.L, c.text, c.face, params);
    EXPECT_EQ(result.width, c.status);
    EXPECT_EQ(result.height, 0);
    EXPECT_EQ(result.origin_x, 0);
    EXPECT_EQ(result.reserved, 0);
    EXPECT_EQ(result.pixels, nullptr);
    EXPECT_FALSE(result.lua_error_pending);
    EXPECT_EQ(lua_gettop(state.L), 1);
    EXPECT_STREQ(lua_tostring(state.L, 1), "below");
    EXPECT_EQ(platform_live_objects(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, RenderTextFailure,
    testing::Values(FailureCase{"NoText", nullptr, L"DejaVu Sans", 0, STATUS_NO_INPUT},
                    FailureCase{"NoFace", L"Ag", nullptr, 0, STATUS_NO_INPUT},
                    FailureCase{"NoTextNoFace", nullptr, nullptr, 0, STATUS_NO_INPUT},
                    FailureCase{"EmptyText", L"", L"DejaVu Sans", 0, STATUS_BITMAP_FAILED},
                    FailureCase{"EmptyTextSpaced", L"", L"DejaVu Sans", 9, STATUS_BITMAP_FAILED},
                    FailureCase{"LayoutBeyond32Bits", L"MM", L"DejaVu Sans", INT32_MAX,
                                STATUS_BITMAP_FAILED}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(RenderText, SuccessPushesOneBufferOfTheReportedSize)
{
    LuaState state;
    lua_pushliteral(state.L, "below");
    const DrawResult result = render_text(state.L, L"Ag", L"DejaVu Sans", PLAIN);
    ASSERT_GE(result.width, 1);
    EXPECT_GE(result.height, 1);
    EXPECT_EQ(result.pixels, nullptr);
    EXPECT_FALSE(result.lua_error_pending);
    ASSERT_EQ(lua_gettop(state.L), 2);
    ASSERT_EQ(lua_type(state.L, -1), LUA_TUSERDATA);
    EXPECT_EQ(lua_objlen(state.L, -1),
              static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height) * 4);
    EXPECT_STREQ(lua_tostring(state.L, 1), "below");
    EXPECT_EQ(platform_live_objects(), 0);
}

// The bitmap size is refused after the layout: the origin that the layout
// gave stays in the result.
TEST(RenderText, RefusedSizeKeepsTheLaidOutOrigin)
{
    LuaState state;
    const DrawResult one = render_text(state.L, L"M", L"DejaVu Sans", PLAIN);
    ASSERT_GE(one.width, 1);
    lua_settop(state.L, 0);

    DrawParams params = PLAIN;
    params.spacing = -(1 << 30);
    const DrawResult result = render_text(state.L, L"MM", L"DejaVu Sans", params);
    EXPECT_EQ(result.width, STATUS_BITMAP_FAILED);
    EXPECT_EQ(result.height, 0);
    EXPECT_EQ(result.origin_x, (1 << 30) - one.width);
    EXPECT_EQ(lua_gettop(state.L), 0);
    EXPECT_EQ(platform_live_objects(), 0);
}

} // namespace
