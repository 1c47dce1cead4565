// Bitmaps filled lazily: drawings give the pixels of a bitmap filled whole
// in the rows the layer reports, and the fill in every other row.
#include "tests/platform/canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 150;
constexpr int HEIGHT = 70;
// What the lazily filled bitmap held before: it must never show.
constexpr std::uint32_t STALE = 0x00A5C3E1;

struct Stroke {
    std::wstring text;
    int x;
    int y;
    COLORREF color;
};

struct LazyCase {
    const char* name;
    FontSpec font;
    std::uint32_t fill;
    std::vector<Stroke> strokes;  // drawn in turn into the same bitmap
    bool opaque = false;
    bool top_down = false;
    std::vector<INT> advances = {}; // for every stroke, as far as its text goes
};

const LazyCase lazy_cases[] = {
    {"latin_small_glyphs", {L"DejaVu Sans", 32}, 0xFF0000FF,
     {{L"Hello, World", 2, 3, 0x336699}}},
    {"kanji_box", {L"Noto Sans CJK JP", 64}, 0xFF00FFFF, {{L"\u6C38", 0, 0, 0x336699}}},
    {"glyphs_cut_by_the_edges", {L"Noto Sans CJK JP", 48}, 0xFFFFFFFF,
     {{L"\u4ECA\u65E5\u306F\u826F\u3044\u5929\u6C17", -20, -9, 0x000000}}},
    {"overlapping_strokes", {L"DejaVu Sans", 40}, 0xFFFFFFFF,
     {{L"AVAWAy", 30, 0, 0x000000}, {L"Ty", 0, 10, 0x3080F0}, {L"jjjj", 100, 5, 0x808080}}},
    {"second_stroke_off_the_fill", {L"DejaVu Sans", 40}, 0xFF000000,
     {{L"WWWWW", 0, 0, 0xFFFFFF}, {L"gggg", 3, 0, 0x0000FF}}},
    {"pens_moving_left", {L"DejaVu Sans", 30}, 0xFFFFFFFF,
     {{L"abcdef", 100, 10, 0x000000}}, false, false, {20, -35, 14, -30, 18, 5}},
    {"lines_and_italic", {L"DejaVu Sans", 36, 700, true, true, true}, 0xFFFFFFFF,
     {{L"Lines", 5, 5, 0x204060}, {L"xx", 120, 30, 0x000000}}},
    {"opaque_cell", {L"DejaVu Sans", 30}, 0xFF000000, {{L"a b", 20, 10, 0x00FF00}}, true},
    // The cell painted at the clip's corner: glyphs reaching past it meet
    // columns that hold nothing while the plain value is not the fill.
    {"opaque_at_the_corner", {L"DejaVu Sans", 30, 400, true}, 0xFF000000,
     {{L"fff", 0, 0, 0x00FF00}}, true},
    {"bilevel_size", {L"IPAGothic", 12}, 0xFFFFFFFF, {{L"\u6F22\u5B57ab", 4, 4, 0x000000}}},
    {"uncached_size", {L"DejaVu Sans", -600}, 0xFFFFFFFF, {{L"o", -200, -300, 0x000000}}},
    {"top_down", {L"DejaVu Sans", 30}, 0xFF204060, {{L"Tg\u3042", 3, 2, 0x3080F0}}, false, true},
};

void draw_strokes(Canvas& canvas, const LazyCase& c)
{
    if (c.opaque)
        SetBkMode(canvas.dc(), 2);
    for (const Stroke& stroke : c.strokes) {
        const INT* advances = c.advances.size() >= stroke.text.size() ? c.advances.data() : nullptr;
        ASSERT_TRUE(canvas.draw(stroke.text, stroke.x, stroke.y, advances, stroke.color));
    }
}

class LazyFill : public testing::TestWithParam<LazyCase> {};

// Drawn twice into the lazy bitmap: the first walks the run, the second
// takes it from where the first placed it, with the glyphs' kept pixels.
TEST_P(LazyFill, HeldRowsHoldTheWholeFillsPixels)
{
    const LazyCase& c = GetParam();
    const int rows = c.top_down ? -HEIGHT : HEIGHT;
    Canvas whole(c.font, WIDTH, rows, c.fill);
    Canvas lazy(c.font, WIDTH, rows, STALE);
    ASSERT_TRUE(whole.ok() && lazy.ok());
    draw_strokes(whole, c);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first drawing" : "drawn again");
        lazy.fill(STALE);
        ASSERT_TRUE(platform_fill_bitmap(lazy.dc(), c.fill));
        draw_strokes(lazy, c);
        int first = -1;
        int last = -1;
        ASSERT_TRUE(platform_drawn_rows(lazy.dc(), &first, &last));
        ASSERT_LE(0, first);
        ASSERT_LE(first, last);
        ASSERT_LE(last, HEIGHT);
        // Memory rows: a bottom-up bitmap keeps the top row last.
        const int top = c.top_down ? first : HEIGHT - last;
        const int bottom = c.top_down ? last : HEIGHT - first;
        int drawn_pixels = 0;
        for (int y = 0; y < HEIGHT; ++y) {
            const bool held = y >= top && y < bottom;
            drawn_pixels += held ? WIDTH : 0;
            for (int x = 0; x < WIDTH; ++x) {
                if (held)
                    ASSERT_EQ(lazy.pixel(x, y), whole.pixel(x, y)) << "x " << x << " y " << y;
                else
                    ASSERT_EQ(whole.pixel(x, y), c.fill) << "x " << x << " y " << y;
            }
        }
        EXPECT_GT(drawn_pixels, 0);
    }
}

// A context drawing into a sample plane of one channel, released on every
// path.
struct PlaneContext {
    HDC dc = nullptr;
    HFONT font = nullptr;
    HBITMAP plane = nullptr;
    HGDIOBJ old_font = nullptr;
    HGDIOBJ old_plane = nullptr;
    const std::uint8_t* bytes = nullptr;

    PlaneContext(const FontSpec& spec, int channel)
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        font = create_font(spec);
        void* bits = nullptr;
        plane = platform_create_sample_plane(WIDTH, HEIGHT, channel, &bits);
        bytes = static_cast<const std::uint8_t*>(bits);
        if (!dc || !font || !plane)
            return;
        old_font = SelectObject(dc, font);
        old_plane = SelectObject(dc, plane);
        SetBkMode(dc, TRANSPARENT);
    }
    ~PlaneContext()
    {
        if (old_plane)
            SelectObject(dc, old_plane);
        if (old_font)
            SelectObject(dc, old_font);
        if (plane)
            DeleteObject(plane);
        if (font)
            DeleteObject(font);
        if (dc)
            DeleteDC(dc);
    }
    PlaneContext(const PlaneContext&) = delete;
    PlaneContext& operator=(const PlaneContext&) = delete;
};

// The same strokes into a sample plane of each channel, twice each (the
// second with the glyphs' kept pixels, made for the plane's channel and not
// a 32-bit bitmap's): in the rows held, the plane's bytes are that byte of
// the whole bitmap's pixels. A 32-bit bitmap drawn after the planes is drawn
// as before them.
TEST_P(LazyFill, SamplePlanesHoldTheirChannelOfTheWholeFill)
{
    const LazyCase& c = GetParam();
    const int rows = c.top_down ? -HEIGHT : HEIGHT;
    Canvas whole(c.font, WIDTH, rows, c.fill);
    ASSERT_TRUE(whole.ok());
    draw_strokes(whole, c);
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        PlaneContext plane(c.font, channel);
        ASSERT_TRUE(plane.dc && plane.font && plane.plane && plane.bytes);
        if (c.opaque)
            SetBkMode(plane.dc, 2);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "first drawing" : "drawn again");
            ASSERT_TRUE(platform_fill_bitmap(plane.dc, c.fill));
            for (const Stroke& stroke : c.strokes) {
                const INT* advances =
                    c.advances.size() >= stroke.text.size() ? c.advances.data() : nullptr;
                SetTextColor(plane.dc, stroke.color);
                ASSERT_TRUE(ExtTextOutW(plane.dc, stroke.x, stroke.y, 0, nullptr,
                                        stroke.text.c_str(),
                                        static_cast<UINT>(stroke.text.size()), advances));
            }
            int first = -1;
            int last = -1;
            ASSERT_TRUE(platform_drawn_rows(plane.dc, &first, &last));
            ASSERT_LE(0, first);
            ASSERT_LT(first, last);
            ASSERT_LE(last, HEIGHT);
            // Planes are top-down.
            for (int y = first; y < last; ++y) {
                const std::uint8_t* row = plane.bytes + static_cast<std::size_t>(y) * WIDTH;
                for (int x = 0; x < WIDTH; ++x)
                    ASSERT_EQ(row[x], (whole.pixel(x, y) >> (8 * channel)) & 0xFF)
                        << "x " << x << " y " << y;
            }
        }
    }
    Canvas again(c.font, WIDTH, rows, c.fill);
    ASSERT_TRUE(again.ok());
    draw_strokes(again, c);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            ASSERT_EQ(again.pixel(x, y), whole.pixel(x, y)) << "x " << x << " y " << y;
}

// Planes are made only of a channel of a pixel, and of a size whose 32-bit
// DIB section the layer makes: a drawing fails where it would fail on a DIB.
TEST(LazyFill, SamplePlanesOfChannelsAndSizesThatExist)
{
    const struct {
        int width, height, channel;
    } refused[] = {{10, 10, -1}, {10, 10, 3}, {0, 10, 0}, {10, 0, 1}, {-4, 10, 2}, {10, -4, 2},
                   {16 * 1024, 8 * 1024 + 1, 1}, {128 * 1024 * 1024 + 1, 1, 0}};
    for (const auto& r : refused) {
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(platform_create_sample_plane(r.width, r.height, r.channel, &bits), nullptr)
            << r.width << " x " << r.height << ", channel " << r.channel;
        EXPECT_EQ(bits, nullptr);
    }
    // The largest DIB the layer makes, 512 MiB, is a plane of 128 MiB.
    void* bits = nullptr;
    HBITMAP largest = platform_create_sample_plane(16 * 1024, 8 * 1024, 2, &bits);
    EXPECT_NE(largest, nullptr);
    EXPECT_NE(bits, nullptr);
    if (largest)
        DeleteObject(largest);
}

INSTANTIATE_TEST_SUITE_P(Drawings, LazyFill, testing::ValuesIn(lazy_cases),
                         [](const testing::TestParamInfo<LazyCase>& info) {
                             return std::string(info.param.name);
                         });

// Rows no drawing reaches stay out of memory: a run in the middle of a tall
// bitmap holds only the rows of its glyphs.
TEST(LazyFill, RowsAboveAndBelowTheGlyphsAreNotHeld)
{
    Canvas canvas({L"DejaVu Sans", 20}, 60, 100, STALE);
    ASSERT_TRUE(canvas.ok());
    ASSERT_TRUE(platform_fill_bitmap(canvas.dc(), 0xFFFFFFFF));
    int first = -1;
    int last = -1;
    ASSERT_TRUE(platform_drawn_rows(canvas.dc(), &first, &last));
    EXPECT_EQ(first, last) << "nothing drawn yet";
    ASSERT_TRUE(canvas.draw(L"ace", 2, 40));
    ASSERT_TRUE(platform_drawn_rows(canvas.dc(), &first, &last));
    const int cell = canvas.font().ascent + canvas.font().descent;
    // Bottom-up: memory rows 100 - 40 - cell .. 100 - 40 at most.
    EXPECT_GE(first, 100 - 40 - cell);
    EXPECT_LE(last, 100 - 40);
    EXPECT_LT(first, last);
    EXPECT_EQ(canvas.pixel(0, 0), STALE) << "a row nothing reached was written";
}

// A bitmap filled whole reports no rows, and filling needs a bitmap.
TEST(LazyFill, OnlyWhereAsked)
{
    Canvas canvas({L"DejaVu Sans", 20}, 20, 20);
    ASSERT_TRUE(canvas.ok());
    int first = 0;
    int last = 0;
    EXPECT_FALSE(platform_drawn_rows(canvas.dc(), &first, &last));
    HDC screen = GetDC(nullptr);
    HDC bare = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    EXPECT_FALSE(platform_fill_bitmap(bare, 0xFFFFFFFF));
    EXPECT_FALSE(platform_drawn_rows(bare, &first, &last));
    DeleteDC(bare);
}

} // namespace
