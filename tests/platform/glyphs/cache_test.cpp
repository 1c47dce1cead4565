// The caches: a repeated call reopens no font file, reruns no fontconfig
// query and renders no glyph again; FreeType allocates nothing for it.
#include "tests/platform/canvas.h"

#include "platform/base/cache_stats.h"
#include "platform/glyphs/ft_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

namespace {

struct CacheCase {
    const char* name;
    FontSpec font;
    std::wstring text;
};

const CacheCase cache_cases[] = {
    {"plain_small_bitmaps", {L"DejaVu Sans", 48}, L"Hello, World"},
    {"fallback_and_colour_emoji", {L"Noto Sans CJK JP", 48}, L"Hello \u3042" + utf16(0x1F600)},
    {"fallback_from_latin_font", {L"DejaVu Sans", 30}, L"A\u3042\u6F22\u5B57"},
    {"synthetic_bold_italic", {L"IPAGothic", 40, 700, true}, L"Ab\u3042"},
    {"image_cache_sizes", {L"DejaVu Sans", -200}, L"Wave"},
    {"bilevel_sizes", {L"Liberation Sans", -12}, L"Hamburgefonts"},
    {"unknown_name", {L"No Such Font", 20}, L"substitute"},
    {"lines", {L"DejaVu Sans", 20, 400, false, true, true}, L"struck"},
};

CacheStats run_once(const CacheCase& c)
{
    const CacheStats before = cache_stats;
    Canvas canvas(c.font, 400, 260);
    EXPECT_TRUE(canvas.ok());
    canvas.measure(c.text);
    EXPECT_TRUE(canvas.draw(c.text, 0, 0));
    const CacheStats after = cache_stats;
    return {after.face_opens - before.face_opens,
            after.fontconfig_queries - before.fontconfig_queries,
            after.freetype_allocations - before.freetype_allocations,
            after.own_renders - before.own_renders};
}

class Caches : public testing::TestWithParam<CacheCase> {};

TEST_P(Caches, RepeatedCallIsServedFromThem)
{
    const CacheCase& c = GetParam();
    run_once(c);
    const CacheStats again = run_once(c);
    EXPECT_EQ(again.face_opens, 0);
    EXPECT_EQ(again.fontconfig_queries, 0);
    EXPECT_EQ(again.freetype_allocations, 0);
    EXPECT_EQ(again.own_renders, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, Caches, testing::ValuesIn(cache_cases),
                         [](const testing::TestParamInfo<CacheCase>& info) {
                             return std::string(info.param.name);
                         });

// Hundreds of distinct glyphs stay cached from one pass to the next: with the
// uninitialised weight of FTC_Manager_New every insertion would flush the
// cache and the second pass would render them all again.
TEST(Caches, ManyGlyphsAllHitOnTheSecondPass)
{
    std::wstring text;
    for (wchar_t c = 0x4E00; c < 0x4E00 + 300; ++c)
        text += c;
    const CacheCase c{"many", {L"Noto Sans CJK JP", 48}, text};
    const CacheStats first = run_once(c);
    const CacheStats second = run_once(c);
    std::printf("300 glyphs: first pass %ld FreeType allocations, second pass %ld\n",
                first.freetype_allocations, second.freetype_allocations);
    EXPECT_GT(first.freetype_allocations, 300);
    EXPECT_EQ(second.freetype_allocations, 0);
    EXPECT_EQ(second.face_opens, 0);
}

// Beyond the cached sizes only faces and matches are kept: glyphs are rendered
// where they can be seen, each time.
TEST(Caches, UncachedSizesKeepFacesAndMatches)
{
    const CacheCase c{"huge", {L"DejaVu Sans", -2000}, L"o"};
    run_once(c);
    const CacheStats again = run_once(c);
    EXPECT_EQ(again.face_opens, 0);
    EXPECT_EQ(again.fontconfig_queries, 0);
    EXPECT_GT(again.own_renders, 0);
}

// A thread keeps only a few faces open: once every glyph of a pass over
// many faces and sizes is stored, drawing the pass again must need no face at
// all (no gasp answer, character or glyph that only an open face gives).
TEST(Caches, APassOverManyFacesDrawnAgainOpensNoFace)
{
    const wchar_t* const faces[] = {L"DejaVu Sans",      L"DejaVu Serif",      L"DejaVu Sans Mono",
                                    L"Liberation Sans",  L"Liberation Serif",  L"Liberation Mono",
                                    L"IPAGothic",        L"IPAPGothic",        L"IPAMincho",
                                    L"Noto Sans CJK JP", L"Noto Serif CJK JP"};
    std::vector<CacheCase> pass;
    int height = 11;
    for (const wchar_t* face : faces)
        for (bool bold : {false, true})
            pass.push_back({"pass", {face, height += 3, bold ? 700 : 400}, L"Ag\u3042\u6F22"});
    for (const CacheCase& c : pass)
        run_once(c);
    long opens = 0;
    long renders = 0;
    for (const CacheCase& c : pass) {
        const CacheStats again = run_once(c);
        opens += again.face_opens;
        renders += again.own_renders + again.freetype_allocations;
    }
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(renders, 0);
}

std::vector<std::uint32_t> drawn_pixels(const FontSpec& font, const std::wstring& text)
{
    Canvas canvas(font, 240, 60);
    EXPECT_TRUE(canvas.ok());
    EXPECT_TRUE(canvas.draw(text, 0, 0));
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            pixels.push_back(canvas.pixel(x, y));
    return pixels;
}

// Faces are the process's: a thread drawing glyphs that no thread has drawn
// yet, of a face that another thread opened, opens no file, and draws what
// that thread draws. Between calls no thread holds a face.
TEST(Caches, AThreadDrawsWithTheFacesAnotherOpened)
{
    const std::wstring text = L"\u3042\u6F22\u5B57";
    // Opened here at one size, drawn there at sizes no test draws elsewhere,
    // so that the glyphs need the face.
    struct Case {
        FontSpec opened;
        FontSpec drawn;
    };
    const Case cases[] = {
        {{L"Noto Sans CJK JP", 41}, {L"Noto Sans CJK JP", 43}},
        {{L"Noto Sans CJK JP", 45, 700}, {L"Noto Sans CJK JP", 47, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drawn.height);
        run_once({"opened", c.opened, text});
        ASSERT_NE(ft_cache(), nullptr);
        EXPECT_EQ(ft_cache()->held_count, 0);

        CacheStats other{};
        std::vector<std::uint32_t> drawn_there;
        int held_there = -1;
        std::thread([&] {
            other = run_once({"other thread", c.drawn, text});
            drawn_there = drawn_pixels(c.drawn, text);
            held_there = ft_cache() ? ft_cache()->held_count : -1;
        }).join();
        EXPECT_EQ(other.face_opens, 0);
        EXPECT_GT(other.freetype_allocations, 0) << "the glyphs came from nowhere but the face";
        EXPECT_EQ(held_there, 0);
        EXPECT_EQ(drawn_pixels(c.drawn, text), drawn_there);
    }
}

// Glyphs drawn again skip the cache lookup, each kept in one place that other
// glyphs of any face, size and mode take over: a text comes out the same
// before and after hundreds of others, and at a size drawn in black and white
// after its glyphs were measured in grey.
TEST(Caches, GlyphsDrawnAgainAfterOthersComeOutTheSame)
{
    std::wstring many;
    for (wchar_t c = 0x21; c < 0x17F; ++c)
        many += c;
    struct Case {
        FontSpec font;
        std::wstring text;
    };
    const Case cases[] = {{{L"DejaVu Sans", 32}, L"Hello, World"},
                          {{L"Liberation Sans", -12}, L"Hamburgefonts"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.font.height);
        const std::vector<std::uint32_t> first = drawn_pixels(c.font, c.text);
        for (const FontSpec& other : {c.font, FontSpec{L"DejaVu Sans", 20},
                                      FontSpec{L"Liberation Sans", 32}}) {
            Canvas canvas(other, 2400, 60);
            ASSERT_TRUE(canvas.ok());
            canvas.measure(many);
            canvas.measure(c.text);
            EXPECT_TRUE(canvas.draw(many, 0, 0));
            canvas.measure(c.text);
        }
        EXPECT_EQ(drawn_pixels(c.font, c.text), first);
    }
}

} // namespace
