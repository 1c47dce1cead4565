// render_text on the Lua stack: one value pushed on success, none on a
// failure, the values below left alone; and nothing left in the layer.
#include "render/render_text.h"

#include "platform/platform.h"

extern "C" {
#include <lauxlib.h>
}

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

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

// The picture drawn in bands is the picture drawn in one piece, whatever the
// band width: glyphs cut by a band's edge, ink past the advance, lines across
// the run, pens moving left, bands with no ink and a last band narrower than
// the others.
struct BandCase {
    const char* name;
    const wchar_t* text;
    const wchar_t* face;
    DrawParams params;
};

void PrintTo(const BandCase& c, std::ostream* os)
{
    *os << c.name;
}

struct Picture {
    DrawResult result;
    std::string bytes;
};

Picture draw_in_bands(lua_State* L, const BandCase& c, std::int32_t band_columns)
{
    Picture picture{render_text_in_bands(L, c.text, c.face, c.params, band_columns), {}};
    if (picture.result.width > 0) {
        const auto* bytes = static_cast<const char*>(lua_touserdata(L, -1));
        picture.bytes.assign(bytes, lua_objlen(L, -1));
    }
    lua_settop(L, 0);
    return picture;
}

class RenderTextBands : public testing::TestWithParam<BandCase> {};

TEST_P(RenderTextBands, EveryBandWidthGivesTheSamePicture)
{
    const BandCase& c = GetParam();
    LuaState state;
    // Another run first: the picture in one piece is drawn from a fresh walk
    // of its run, not from what an earlier call of the same run kept.
    draw_in_bands(state.L, {"other", L"x", L"DejaVu Sans", PLAIN}, INT32_MAX);
    const Picture whole = draw_in_bands(state.L, c, INT32_MAX);
    const Picture again = draw_in_bands(state.L, c, INT32_MAX);
    EXPECT_TRUE(again.bytes == whole.bytes) << "drawn again from what the first call kept";
    ASSERT_GE(whole.result.width, 40);
    ASSERT_EQ(whole.bytes.size(),
              static_cast<std::size_t>(whole.result.width) * whole.result.height * 4);
    // Some text colour reaches the picture, so that equal pictures mean something.
    ASSERT_NE(whole.bytes.find_first_not_of('\0', 3), std::string::npos);

    const std::int32_t width = whole.result.width;
    for (std::int32_t columns : {width, 1, 3, 7, 16, 33, 64, width / 2, width - 1}) {
        draw_in_bands(state.L, {"other", L"x", L"DejaVu Sans", PLAIN}, INT32_MAX);
        const Picture banded = draw_in_bands(state.L, c, columns);
        EXPECT_EQ(banded.result.width, whole.result.width) << columns << " columns";
        EXPECT_EQ(banded.result.height, whole.result.height) << columns << " columns";
        EXPECT_EQ(banded.result.origin_x, whole.result.origin_x) << columns << " columns";
        EXPECT_TRUE(banded.bytes == whole.bytes) << columns << " columns";
    }
    EXPECT_EQ(platform_live_objects(), 0);
}

constexpr DrawParams with(std::int32_t height, std::int32_t color, std::int32_t spacing,
                          std::int32_t weight, std::int32_t italic, std::int32_t underline,
                          std::int32_t strikeout)
{
    return {height, color, spacing, weight, italic, underline, strikeout};
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, RenderTextBands,
    testing::Values(
        BandCase{"GlyphsAcrossEdges", L"Hello, World! WAVE", L"DejaVu Sans", PLAIN},
        BandCase{"OverlappingNegativeSpacing", L"Mmmm WWW", L"DejaVu Sans",
                 with(-40, 0x336699, -12, 400, 0, 0, 0)},
        BandCase{"PenMovingLeft", L"ABCDE", L"DejaVu Sans",
                 with(-30, 0x000000, -60, 400, 0, 0, 0)},
        BandCase{"SyntheticItalicOverhang", L"fffjjj lll", L"DejaVu Serif",
                 with(-44, 0x204080, 3, 700, 1, 0, 0)},
        BandCase{"ItalicFace", L"ffff Tyf", L"DejaVu Sans",
                 with(-36, 0xC03020, 0, 400, 1, 0, 0)},
        BandCase{"StrikeOutAndUnderline", L"a  b", L"DejaVu Sans",
                 with(-30, 0x7F7F7F, 0, 400, 0, 1, 1)},
        BandCase{"BandsWithoutInk", L"i  i", L"DejaVu Sans",
                 with(-24, 0xFFFFFF, 90, 400, 0, 0, 0)},
        BandCase{"BilevelGlyphs", L"Hello bilevel", L"Liberation Sans",
                 with(-12, 0x000000, 0, 400, 0, 0, 0)},
        BandCase{"FallbackAndColourStrike", L"A\u65E5\xD83D\xDE00z", L"DejaVu Sans",
                 with(-40, 0x102030, 0, 400, 0, 0, 0)},
        BandCase{"SizeRenderedWhereSeen", L"Wg", L"DejaVu Sans",
                 with(-600, 0x336699, 0, 400, 0, 0, 1)},
        BandCase{"VerticalFont", L"\u7E26\u66F8\u304D\u300C\u30E9\u30FC\u30E1\u30F3\u300DAb1",
                 L"@Noto Sans CJK JP", with(-40, 0x1A1A1A, 2, 400, 0, 0, 1)},
        BandCase{"VerticalSyntheticBoldItalic", L"\u3042\u3001\u3044\u3002\u300E\u300F",
                 L"@IPAGothic", with(-30, 0x204080, 0, 700, 1, 0, 0)}),
    [](const testing::TestParamInfo<BandCase>& info) { return info.param.name; });

// A run kept from a face's horizontal form serves no band of the same text
// in its vertical form, whose glyphs turn, nor the other way round.
TEST(RenderTextBands, RunOfOneFormIsNotReusedForTheOther)
{
    LuaState state;
    const wchar_t* text = L"\u3042\u3044\u3046\u30FC\u65E5\u672C";
    const BandCase forms[2] = {{"horizontal", text, L"Noto Sans CJK JP", PLAIN},
                               {"vertical", text, L"@Noto Sans CJK JP", PLAIN}};
    Picture whole[2];
    for (int f = 0; f < 2; ++f) {
        draw_in_bands(state.L, {"other", L"x", L"DejaVu Sans", PLAIN}, INT32_MAX);
        whole[f] = draw_in_bands(state.L, forms[f], INT32_MAX);
        ASSERT_GT(whole[f].result.width, 0);
    }
    ASSERT_FALSE(whole[0].bytes == whole[1].bytes);
    for (int f = 0; f < 2; ++f) {
        draw_in_bands(state.L, forms[1 - f], INT32_MAX);
        const Picture banded = draw_in_bands(state.L, forms[f], 16);
        EXPECT_TRUE(banded.bytes == whole[f].bytes) << forms[f].name << " after the other form";
    }
}

} // namespace
