// ExtTextOutW: coverage and blend against FreeType's own rendering, pen
// movement, clipping, lines, synthetic styles, bilevel sizes, fallback and
// colour emoji.
#include "tests/platform/canvas.h"

#include "platform/pixels/blend.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

bool same_pixels(const Canvas& a, const Canvas& b, int dx = 0, int dy = 0);

constexpr std::uint32_t WHITE = 0xFFFFFFFF;
constexpr COLORREF BLACK = 0x000000;

struct GlyphCase {
    const char* name;
    FontSpec font;
    std::uint32_t code_point;
    int x;
    int y;
    COLORREF color;
    std::uint32_t background;
};

const GlyphCase glyph_cases[] = {
    {"dejavu_black_on_white", {L"DejaVu Sans", 48}, 'A', 5, 3, BLACK, WHITE},
    {"dejavu_colour_on_colour", {L"DejaVu Sans", -32}, 'g', 2, 0, 0x3080F0, 0xFF204060},
    {"noto_cjk_red_on_blue", {L"Noto Sans CJK JP", 48}, 0x3042, 0, 1, 0x0000FF, 0xFF0000FF},
    {"ipagothic_grey_size", {L"IPAGothic", 48}, 0x6F22, 4, 0, 0x808080, 0xFFFFFF00},
    {"liberation_white_on_black", {L"Liberation Sans", -40}, 'Q', 1, 2, 0xFFFFFF, 0xFF000000},
    {"large_size_image_cache", {L"DejaVu Sans", -150}, 'a', 3, 0, BLACK, WHITE},
    {"uncached_size", {L"DejaVu Sans", -600}, 'o', -200, -300, BLACK, WHITE},
};

class GlyphPixels : public testing::TestWithParam<GlyphCase> {};

// Every pixel is the blend of FreeType's coverage level, untouched pixels
// keep the fill, alpha included.
TEST_P(GlyphPixels, MatchFreeTypeCoverage)
{
    const GlyphCase& c = GetParam();
    Canvas canvas(c.font, 90, 80, c.background);
    ASSERT_TRUE(canvas.ok());
    ASSERT_TRUE(canvas.draw(utf16(c.code_point), c.x, c.y, nullptr, c.color));
    const ReferenceGlyph glyph =
        reference_glyph(*canvas.font().face->source, canvas.font().ppem, c.code_point);
    ASSERT_FALSE(glyph.coverage.empty());
    expect_glyph_drawn(canvas, glyph, c.x, c.y, c.background, c.color);
    EXPECT_GT(canvas.count_not(c.background, 0, 0, canvas.width(), canvas.height()), 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, GlyphPixels, testing::ValuesIn(glyph_cases),
                         [](const testing::TestParamInfo<GlyphCase>& info) {
                             return std::string(info.param.name);
                         });

// Over a background that changes from pixel to pixel, each channel still
// follows the rule from its own value.
TEST(Draw, BlendFollowsEveryDestinationValue)
{
    Canvas canvas({L"DejaVu Sans", -40}, 40, 50);
    auto background = [](int x, int y) {
        return 0xFF000000u | static_cast<std::uint32_t>((x * 37 + y * 11) & 0xFF) |
               (static_cast<std::uint32_t>((x * 5 + y * 53) & 0xFF) << 8) |
               (static_cast<std::uint32_t>((x * 91 + y * 3) & 0xFF) << 16);
    };
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 40; ++x)
            canvas.set_pixel(x, y, background(x, y));
    const COLORREF color = 0x4080C0;
    ASSERT_TRUE(canvas.draw(L"W", 2, 1, nullptr, color));
    const ReferenceGlyph glyph = reference_glyph(*canvas.font().face->source, 40, 'W');
    const int gx = 2 + glyph.left;
    const int gy = 1 + canvas.font().ascent - glyph.top;
    const int text[3] = {0x40, 0x80, 0xC0}; // blue, green, red of 0x4080C0
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint32_t expected = background(x, y);
            const int u = x - gx, v = y - gy;
            if (u >= 0 && v >= 0 && u < glyph.width && v < glyph.rows) {
                const int level = coverage_level(glyph.coverage[v * glyph.width + u]);
                if (level >= 2) {
                    expected = 0;
                    for (int c = 0; c < 3; ++c)
                        expected |= static_cast<std::uint32_t>(blend_channel(
                                        level, (background(x, y) >> (8 * c)) & 0xFF, text[c]))
                                    << (8 * c);
                }
            }
            ASSERT_EQ(canvas.pixel(x, y), expected) << x << "," << y;
        }
}

// What a colour was prepared with is kept between calls: the same colour
// over another fill, another colour over the same fill, and a colour drawn
// again after another one still blend from the pixels they meet.
TEST(Draw, PreparedColourFollowsEachCall)
{
    const struct {
        COLORREF color;
        std::uint32_t fill;
    } calls[] = {{0x204080, 0xFFFFFFFF}, {0x204080, 0xFF808080}, {0x204080, 0x00FFFFFF},
                 {0xC02010, 0x00FFFFFF}, {0xFFFFFF, 0xFF000000}, {0x204080, 0xFFFFFFFF}};
    for (const auto& call : calls) {
        SCOPED_TRACE(testing::Message() << std::hex << call.color << " over " << call.fill);
        Canvas canvas({L"DejaVu Sans", 40}, 60, 50, call.fill);
        ASSERT_TRUE(canvas.draw(L"a", 3, 2, nullptr, call.color));
        const ReferenceGlyph glyph =
            reference_glyph(*canvas.font().face->source, canvas.font().ppem, 'a');
        expect_glyph_drawn(canvas, glyph, 3, 2, call.fill, call.color);
    }
}

// Glyphs drawn over each other blend over what the earlier one left.
TEST(Draw, OverlappingGlyphsBlendInTurn)
{
    const FontSpec font{L"DejaVu Sans", 30};
    Canvas run(font, 60, 40);
    Canvas turns(font, 60, 40);
    const INT advances[] = {3, 3, 0};
    ASSERT_TRUE(run.draw(L"OOO", 10, 0, advances, 0x2060A0));
    for (int i = 0; i < 3; ++i)
        turns.draw(L"O", 10 + 3 * i, 0, nullptr, 0x2060A0);
    EXPECT_TRUE(same_pixels(run, turns));
}

bool same_pixels(const Canvas& a, const Canvas& b, int dx, int dy)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x + dx, y + dy))
                return false;
    return true;
}

// With advances, each unit's cell starts that far from the previous one's,
// negative values moving left.
TEST(Draw, CallerAdvancesMoveThePen)
{
    const FontSpec font{L"DejaVu Sans", 30};
    Canvas run(font, 120, 40);
    Canvas apart(font, 120, 40);
    const INT advances[] = {-25, 40, 0};
    ASSERT_TRUE(run.draw(L"ABC", 60, 3, advances));
    apart.draw(L"A", 60, 3);
    apart.draw(L"B", 35, 3);
    apart.draw(L"C", 75, 3);
    EXPECT_TRUE(same_pixels(run, apart));
}

// A surrogate pair's glyph starts at the pen of its high surrogate.
TEST(Draw, PairDrawnAtItsFirstUnit)
{
    const FontSpec font{L"DejaVu Sans", 30};
    Canvas run(font, 120, 40);
    Canvas alone(font, 120, 40);
    const std::wstring text = L"A" + utf16(0x1F600);
    const INT advances[] = {50, 7, 0};
    ASSERT_TRUE(run.draw(text, 0, 0, advances));
    alone.draw(L"A", 0, 0);
    alone.draw(utf16(0x1F600), 50, 0);
    EXPECT_TRUE(same_pixels(run, alone));
}

// Without advances the pen moves by the measured extents.
TEST(Draw, OwnAdvancesFollowExtents)
{
    const FontSpec font{L"Noto Sans CJK JP", 24};
    Canvas run(font, 200, 30);
    Canvas apart(font, 200, 30);
    const std::wstring text = L"a\u3042W\u6F22";
    const std::vector<INT> extents = run.measure(text);
    ASSERT_TRUE(run.draw(text, 7, 0));
    for (std::size_t i = 0; i < text.size(); ++i)
        apart.draw(text.substr(i, 1), 7 + (i ? extents[i - 1] : 0), 0);
    EXPECT_TRUE(same_pixels(run, apart));
}

struct ClipCase {
    int x;
    int y;
};

// Drawing into a small bitmap shows exactly the window of a large one.
TEST(Draw, ClippedToTheBitmap)
{
    const FontSpec font{L"DejaVu Sans", 36};
    const ClipCase cases[] = {{-13, 0}, {25, 0}, {0, -9}, {0, 12}, {-30, -20}, {31, 25}};
    for (const ClipCase& c : cases) {
        Canvas small(font, 40, 30);
        Canvas large(font, 240, 230);
        ASSERT_TRUE(small.draw(L"Wgj\u01D7", c.x, c.y));
        large.draw(L"Wgj\u01D7", c.x + 100, c.y + 100);
        EXPECT_TRUE(same_pixels(small, large, 100, 100)) << c.x << "," << c.y;
    }
}

TEST(Draw, EntirelyOutsideSucceedsAndDrawsNothing)
{
    Canvas canvas({L"DejaVu Sans", 36}, 40, 30);
    const ClipCase cases[] = {{1000, 0}, {-1000, 0}, {0, 1000}, {0, -1000}, {40, 0}, {0, -36}};
    for (const ClipCase& c : cases) {
        EXPECT_TRUE(canvas.draw(L"Hello", c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(canvas.count_not(WHITE, 0, 0, 40, 30), 0) << c.x << "," << c.y;
    }
}

// U+01D7 rises 4 pixels above DejaVu Sans' 38-pixel ascent at 41 pixels: the
// rows above the cell stay untouched.
TEST(Draw, InkOnlyWithinTheCellRows)
{
    Canvas canvas({L"DejaVu Sans", 48}, 60, 100);
    const ReferenceGlyph glyph =
        reference_glyph(*canvas.font().face->source, canvas.font().ppem, 0x01D7);
    ASSERT_GT(glyph.top, canvas.font().ascent);
    ASSERT_TRUE(canvas.draw(L"\u01D7", 0, 20));
    EXPECT_EQ(canvas.count_not(WHITE, 0, 0, 60, 20), 0);
    EXPECT_GT(canvas.count_not(WHITE, 0, 20, 60, 24), 0);
    EXPECT_EQ(canvas.count_not(WHITE, 0, 68, 60, 100), 0);
    expect_glyph_drawn(canvas, glyph, 0, 20, WHITE, BLACK);
}

struct LineCase {
    const wchar_t* face;
    bool underline;
    bool strike_out;
    int first_row;
    int last_row;
};

// Full text colour across the whole advance of the run, alpha 0.
TEST(Draw, LinesAcrossTheRun)
{
    const LineCase cases[] = {{L"DejaVu Sans", false, true, 26, 27},
                              {L"DejaVu Sans", true, false, 38, 39},
                              {L"Noto Sans CJK JP", false, true, 26, 27},
                              {L"Noto Sans CJK JP", true, false, 41, 42}};
    for (const LineCase& c : cases) {
        Canvas canvas({c.face, 48, 400, false, c.underline, c.strike_out}, 100, 60);
        const std::wstring spaces = L"   ";
        const std::vector<INT> extents = canvas.measure(spaces);
        ASSERT_TRUE(canvas.draw(spaces, 10, 0, nullptr, 0x0000FF));
        const int end = 10 + extents.back();
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool line = y >= c.first_row && y <= c.last_row && x >= 10 && x < end;
                ASSERT_EQ(canvas.pixel(x, y), line ? 0x00FF0000u : WHITE) << x << "," << y;
            }
    }
}

// Lines follow the caller's advances, leftwards too.
TEST(Draw, LinesFollowCallerAdvances)
{
    Canvas canvas({L"DejaVu Sans", 48, 400, false, true, false}, 100, 60);
    const INT advances[] = {-20, -15};
    ASSERT_TRUE(canvas.draw(L"  ", 60, 0, advances));
    EXPECT_EQ(canvas.count_not(WHITE, 0, 38, 25, 40), 0);
    EXPECT_EQ(canvas.count_not(WHITE, 25, 38, 60, 40), 35 * 2);
    EXPECT_EQ(canvas.count_not(WHITE, 60, 0, 100, 60), 0);
}

struct InkStats {
    long darkness;
    double top_centre;
    double bottom_centre;
};

InkStats ink_of(const Canvas& canvas, int mid_row)
{
    InkStats s{0, 0, 0};
    double top_weight = 0, bottom_weight = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const int dark = 255 - static_cast<int>(canvas.pixel(x, y) & 0xFF);
            s.darkness += dark;
            (y < mid_row ? s.top_centre : s.bottom_centre) += dark * x;
            (y < mid_row ? top_weight : bottom_weight) += dark;
        }
    s.top_centre /= top_weight > 0 ? top_weight : 1;
    s.bottom_centre /= bottom_weight > 0 ? bottom_weight : 1;
    return s;
}

// IPAGothic has neither italic nor bold faces.
TEST(Draw, SyntheticItalicLeansRight)
{
    Canvas upright({L"IPAGothic", 48}, 60, 50);
    Canvas italic({L"IPAGothic", 48, 400, true}, 60, 50);
    ASSERT_TRUE(italic.font().face->synthetic_italic);
    upright.draw(L"l", 10, 0);
    italic.draw(L"l", 10, 0);
    const InkStats a = ink_of(upright, 25);
    const InkStats b = ink_of(italic, 25);
    // The shear moves the top half a quarter of its height further right.
    EXPECT_GT((b.top_centre - b.bottom_centre) - (a.top_centre - a.bottom_centre), 3.0);
    EXPECT_EQ(upright.measure(L"l"), italic.measure(L"l"));
}

TEST(Draw, SyntheticBoldIsDarker)
{
    Canvas regular({L"IPAGothic", 48}, 60, 50);
    Canvas bold({L"IPAGothic", 48, 700}, 60, 50);
    ASSERT_TRUE(bold.font().face->synthetic_bold);
    regular.draw(L"l", 10, 0);
    bold.draw(L"l", 10, 0);
    EXPECT_GT(ink_of(bold, 25).darkness, ink_of(regular, 25).darkness * 5 / 4);
    EXPECT_EQ(bold.measure(L"l")[0], regular.measure(L"l")[0] + 1);
}

// Liberation Sans' gasp table asks for no smoothing at 9..17 pixels: glyphs
// are monochrome and the pen moves by the monochrome-hinted advance, while
// measuring keeps the normal advances.
TEST(Draw, BilevelSizesAreMonochrome)
{
    const FontSpec font{L"Liberation Sans", -12};
    Canvas canvas(font, 120, 20);
    ASSERT_TRUE(canvas.draw(L"Wave", 1, 0));
    const FaceSource& source = *canvas.font().face->source;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_TRUE(canvas.pixel(x, y) == WHITE || canvas.pixel(x, y) == 0u) << x << "," << y;
    Canvas apart(font, 120, 20);
    int pen = 1;
    for (wchar_t c : std::wstring(L"Wave")) {
        apart.draw(std::wstring(1, c), pen, 0);
        pen += reference_glyph(source, 12, c, true).advance;
    }
    EXPECT_TRUE(same_pixels(canvas, apart));
    const std::vector<INT> extents = canvas.measure(L"Wave");
    int normal = 0;
    for (wchar_t c : std::wstring(L"Wave"))
        normal += reference_glyph(source, 12, c).advance;
    EXPECT_EQ(extents.back(), normal);
    // One glyph on its own matches FreeType's monochrome render.
    Canvas one(font, 30, 20);
    one.draw(L"W", 2, 0);
    expect_glyph_drawn(one, reference_glyph(source, 12, 'W', true), 2, 0, WHITE, BLACK);
}

// Synthetic bold and synthetic italic ignore gasp: always grey, turned
// glyphs of a vertical face as well.
TEST(Draw, SyntheticStylesAreGreyAtBilevelSizes)
{
    struct StyleCase {
        FontSpec font;
        const wchar_t* text;
    };
    const StyleCase cases[] = {
        {{L"IPAGothic", -12, 700}, L"\u6F22A"},
        {{L"IPAGothic", -12, 400, true}, L"\u6F22A"},
        {{L"IPAGothic", -16, 700, true}, L"\u6F22A"},
        {{L"@IPAGothic", -12, 400, true}, L"\u6F22"},
        {{L"@IPAGothic", -9, 700, true}, L"\u6F22"},
        {{L"IPAPGothic", -14, 400, true}, L"Wave"},
    };
    for (const StyleCase& c : cases) {
        const FontSpec& font = c.font;
        Canvas canvas(font, 60, 20);
        ASSERT_TRUE(canvas.ok());
        ASSERT_EQ(canvas.font().face->synthetic_bold, font.weight == 700);
        ASSERT_EQ(canvas.font().face->synthetic_italic, font.italic);
        canvas.draw(c.text, 0, 0);
        int intermediate = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x)
                intermediate += canvas.pixel(x, y) != WHITE && canvas.pixel(x, y) != 0u;
        EXPECT_GT(intermediate, 0) << font.face << " " << font.height;
    }
}

TEST(Draw, TopDownBitmapHoldsTheSameImage)
{
    const FontSpec font{L"DejaVu Sans", 30};
    Canvas bottom_up(font, 80, 40);
    Canvas top_down(font, 80, -40);
    bottom_up.draw(L"Tg\u3042", 3, 2);
    top_down.draw(L"Tg\u3042", 3, 2);
    EXPECT_TRUE(same_pixels(bottom_up, top_down));
}

// A fresh context paints the cell white behind the text, alpha 0.
TEST(Draw, OpaqueModePaintsTheCell)
{
    Canvas canvas({L"DejaVu Sans", 20}, 60, 30, 0xFF000000);
    SetBkMode(canvas.dc(), 2);
    const std::vector<INT> extents = canvas.measure(L"  ");
    ASSERT_TRUE(canvas.draw(L"  ", 5, 4));
    const int cell = canvas.font().ascent + canvas.font().descent;
    EXPECT_EQ(canvas.count_not(0xFF000000, 0, 0, 60, 30), extents.back() * cell);
    EXPECT_EQ(canvas.count_not(0x00FFFFFF, 5, 4, 5 + extents.back(), 4 + cell), 0);
}

// Noto Sans CJK JP maps U+845B U+E0100 to a glyph of its own and U+845B
// U+E0101 to the default one.
TEST(Draw, VariationSequencesChooseTheGlyph)
{
    const FontSpec font{L"Noto Sans CJK JP", 48};
    Canvas plain(font, 60, 50);
    Canvas first(font, 60, 50);
    Canvas second(font, 60, 50);
    plain.draw(L"\u845B", 0, 0);
    first.draw(L"\u845B" + utf16(0xE0100), 0, 0);
    second.draw(L"\u845B" + utf16(0xE0101), 0, 0);
    EXPECT_FALSE(same_pixels(plain, first));
    EXPECT_TRUE(same_pixels(plain, second));
}

TEST(Draw, NothingToDrawInto)
{
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(ExtTextOutW(dc, 0, 0, 0, nullptr, L"abc", 3, nullptr));
    EXPECT_FALSE(ExtTextOutW(dc, 0, 0, 4, nullptr, L"abc", 3, nullptr));
    EXPECT_FALSE(ExtTextOutW(dc, 0, 0, 0, nullptr, nullptr, 3, nullptr));
    EXPECT_FALSE(ExtTextOutW(nullptr, 0, 0, 0, nullptr, L"abc", 3, nullptr));
    // The stock font measures too.
    SIZE size{};
    EXPECT_TRUE(GetTextExtentExPointW(dc, L"abc", 3, 0, nullptr, nullptr, &size));
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);
    DeleteDC(dc);
}

// The strike of U+1F600 in Noto Color Emoji (its one size, 109 pixels), the
// alpha as coverage.
ReferenceGlyph emoji_strike(int* strike_ppem)
{
    ReferenceGlyph glyph{};
    FT_Library library;
    if (FT_Init_FreeType(&library))
        return glyph;
    FT_Face face;
    if (!FT_New_Face(library, "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", 0, &face)) {
        if (!FT_Select_Size(face, 0) &&
            !FT_Load_Glyph(face, FT_Get_Char_Index(face, 0x1F600), FT_LOAD_COLOR) &&
            face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
            const FT_Bitmap& b = face->glyph->bitmap;
            *strike_ppem = static_cast<int>(face->available_sizes[0].y_ppem >> 6);
            glyph.left = face->glyph->bitmap_left;
            glyph.top = face->glyph->bitmap_top;
            glyph.width = static_cast<int>(b.width);
            glyph.rows = static_cast<int>(b.rows);
            for (int y = 0; y < glyph.rows; ++y)
                for (int x = 0; x < glyph.width; ++x)
                    glyph.coverage.push_back(b.buffer[y * b.pitch + x * 4 + 3]);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return glyph;
}

// The alpha of a colour emoji strike is the coverage: at the strike's own
// size (109 pixels) no scaling is involved.
TEST(Draw, ColourEmojiAlphaIsCoverage)
{
    Canvas canvas({L"Noto Sans CJK JP", -109}, 160, 160);
    ASSERT_TRUE(canvas.draw(utf16(0x1F600), 0, 0));
    int strike_ppem = 0;
    const ReferenceGlyph glyph = emoji_strike(&strike_ppem);
    ASSERT_EQ(strike_ppem, 109);
    ASSERT_FALSE(glyph.coverage.empty());
    expect_glyph_drawn(canvas, glyph, 0, 0, WHITE, BLACK);
}

long floor_div(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
long ceil_div(long a, long b) { return -floor_div(-a, b); }

// A strike scaled from s pixels to the em to p as documented: each pixel the
// mean coverage of the part of the strike it covers, rounded. In whole units
// of 1/(s p) pixel a strike pixel spans p units and a target pixel s, so
// every overlap and sum is exact (and no mean is a tie: s * s is odd).
ReferenceGlyph box_filtered(const ReferenceGlyph& strike, long s, long p)
{
    ReferenceGlyph out{};
    const long x0 = floor_div(strike.left * p, s);
    const long x1 = ceil_div((strike.left + strike.width) * p, s);
    const long y0 = floor_div(-strike.top * p, s);
    const long y1 = ceil_div((-strike.top + strike.rows) * p, s);
    out.left = static_cast<int>(x0);
    out.top = static_cast<int>(-y0);
    out.width = static_cast<int>(x1 - x0);
    out.rows = static_cast<int>(y1 - y0);
    auto overlap = [&](long source, long target) {
        return std::max(0L, std::min((source + 1) * p, (target + 1) * s) -
                                std::max(source * p, target * s));
    };
    for (long ty = y0; ty < y1; ++ty)
        for (long tx = x0; tx < x1; ++tx) {
            long sum = 0;
            // The strike pixels this one can touch, and a pixel of margin.
            for (long sy = std::max(0L, floor_div(ty * s, p) + strike.top - 1);
                 sy < std::min<long>(strike.rows, ceil_div((ty + 1) * s, p) + strike.top + 1); ++sy)
                for (long sx = std::max(0L, floor_div(tx * s, p) - strike.left - 1);
                     sx < std::min<long>(strike.width, ceil_div((tx + 1) * s, p) - strike.left + 1);
                     ++sx)
                    sum += overlap(strike.left + sx, tx) * overlap(-strike.top + sy, ty) *
                           strike.coverage[sy * strike.width + sx];
            out.coverage.push_back(static_cast<std::uint8_t>((2 * sum + s * s) / (2 * s * s)));
        }
    return out;
}

// The strike scaled to other sizes: twice its own (every strike pixel
// becomes two by two), below it and far above it (too large to keep, scaled
// only where the bitmap shows it), pixel for pixel as the reference scales it.
TEST(Draw, ColourEmojiScaledAsTheBoxFilterGives)
{
    int strike_ppem = 0;
    const ReferenceGlyph strike = emoji_strike(&strike_ppem);
    ASSERT_EQ(strike_ppem, 109);
    ASSERT_GT(strike.width, 0);
    for (int ppem : {218, 54, 33, 17, 600}) {
        SCOPED_TRACE(ppem);
        const ReferenceGlyph scaled = box_filtered(strike, strike_ppem, ppem);
        if (ppem == 2 * strike_ppem) {
            ASSERT_EQ(scaled.width, 2 * strike.width);
            for (int y = 0; y < scaled.rows; ++y)
                for (int x = 0; x < scaled.width; ++x)
                    ASSERT_EQ(scaled.coverage[y * scaled.width + x],
                              strike.coverage[(y / 2) * strike.width + x / 2]);
        }
        Canvas canvas({L"Noto Sans CJK JP", -ppem}, scaled.left + scaled.width + 4,
                      ppem * 3 / 2);
        ASSERT_TRUE(canvas.draw(utf16(0x1F600), 0, 0));
        expect_glyph_drawn(canvas, scaled, 0, 0, WHITE, BLACK);
    }
}

// The done-when probe: "Hello あ" and U+1F600 at height 48, every glyph
// visible within its own advance, the emoji included.
TEST(Draw, EveryGlyphOfTheProbeShows)
{
    const std::wstring text = L"Hello \u3042" + utf16(0x1F600);
    for (const wchar_t* face : {L"DejaVu Sans", L"Noto Sans CJK JP"}) {
        HFONT font = create_font({face, 48});
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old_font = SelectObject(dc, font);
        std::vector<INT> extents(text.size());
        SIZE size;
        ASSERT_TRUE(GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), 0,
                                          nullptr, extents.data(), &size));
        EXPECT_EQ(size.cy, 48);
        Canvas canvas({face, 48}, size.cx, size.cy);
        ASSERT_TRUE(canvas.draw(text, 0, 0));
        int start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int end = extents[i];
            const int ink = canvas.count_not(WHITE, start, 0, end, size.cy);
            if (text[i] == 0xD83D) {
                EXPECT_EQ(end, start) << "the high surrogate advances 0";
            } else if (text[i] != L' ') {
                EXPECT_GT(ink, (end - start) * size.cy / 20) << "unit " << i;
            }
            start = end;
        }
        SelectObject(dc, old_font);
        DeleteObject(font);
        DeleteDC(dc);
    }
}

} // namespace
