// The Lua drawing tests once more, inside the harness: every call is checked
// for objects left in the platform layer and for its stack use.
#include "tests/harness/lua_harness.h"

#include "platform/platform.h"

extern "C" {
#include <lauxlib.h>
}

#include <gtest/gtest.h>

#include <string>

namespace {

class LuaScript : public testing::TestWithParam<const char*> {};

TEST_P(LuaScript, PassesWithEveryCallChecked)
{
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    open_harness_libraries(L);
    const long calls_before = checked_calls();

    const std::string path = std::string(GLYPHKILN_LUA_TEST_DIR) + "/" + GetParam();
    EXPECT_EQ(run_lua_file(L, path), "");
    EXPECT_GT(checked_calls(), calls_before) << "the script drew nothing through the wrapper";
    EXPECT_EQ(lua_gettop(L), 0);
    lua_close(L);
    EXPECT_EQ(platform_live_objects(), 0);
}

INSTANTIATE_TEST_SUITE_P(Drawing, LuaScript,
                         testing::Values("drawing_results.lua", "drawing_pixels.lua",
                                         "drawing_spacing.lua", "drawing_escapes.lua",
                                         "drawing_trace.lua"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
