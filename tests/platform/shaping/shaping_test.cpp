// Right-to-left and joining runs: which runs take the shaped path, the
// visual order the bidirectional algorithm gives, joined and mirrored
// glyphs, the extents, and the cells the caller's advances make.
#include "tests/platform/canvas.h"

#include "platform/glyphs/ft_cache.h"
#include "platform/shaping/shaping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint32_t WHITE = 0xFFFFFFFF;

struct ScanCase {
    const wchar_t* text;
    bool shaped;
};

const ScanCase scan_cases[] = {
    {L"Hello, World!", false},
    {L"e\x0301\x0308 \x00C5", false},          // Latin with combining marks
    {L"\x041F\x0440\x0438 \x03B1\x03B2", false}, // Cyrillic, Greek
    {L"\x0E2A\x0E27\x0E31\x0E2A", false},      // Thai
    {L"\x65E5\x672C\x8A9E\xFF71", false},      // kanji, half-width kana
    {L"\xD83D\xDE00", false},                  // an emoji's surrogate pair
    {L"\x200D\x200C\x00AD", false},            // joiners, soft hyphen
    {L"abc \x05E9", true},                     // Hebrew
    {L"\x0645\x0631", true},                   // Arabic
    {L"\x0660\x0661", true},                   // Arabic-Indic digits
    {L"a\x200Fz", true},                       // right-to-left mark
    {L"a\x202Ez\x202C", true},                 // override
    {L"a\x2067z\x2069", true},                 // isolate
    {L"\xFEFB", true},                         // a lam-alef presentation form
    {L"\xFB2A", true},                         // a Hebrew presentation form
};

TEST(Shaping, OnlyRightToLeftAndJoiningRunsTakeTheShapedPath)
{
    for (const ScanCase& c : scan_cases) {
        const std::wstring text = c.text;
        EXPECT_EQ(run_needs_shaping(text.c_str(), static_cast<int>(text.size())), c.shaped)
            << static_cast<unsigned>(text[0]);
    }
}

ShapedRun shaped(const FontRecord& font, const std::wstring& text)
{
    ShapedRun run;
    EXPECT_TRUE(shape_run(font, text.c_str(), static_cast<int>(text.size()), &run));
    return run;
}

// The first unit of each cluster, left to right.
std::vector<int> visual_units(const ShapedRun& run)
{
    std::vector<int> units;
    for (const ShapedCluster& cluster : run.clusters)
        units.push_back(cluster.first);
    return units;
}

struct OrderCase {
    const char* name;
    const wchar_t* text;
    std::vector<int> visual;
};

// Left-to-right paragraphs, as the drawing call lays them out.
const OrderCase order_cases[] = {
    {"hebrew word", L"\x05E9\x05DC\x05D5\x05DD", {3, 2, 1, 0}},
    {"latin around hebrew", L"ab \x05D0\x05D1 cd", {0, 1, 2, 4, 3, 5, 6, 7}},
    // Numbers keep their order inside right-to-left text.
    {"number in hebrew", L"\x05D0 12 \x05D1", {5, 4, 2, 3, 1, 0}},
    {"arabic-indic digits in arabic", L"\x0628 \x0661\x0662",
     {2, 3, 1, 0}},
    // Brackets pair and take the direction of what they enclose.
    {"brackets in hebrew", L"\x05D0(\x05D1)\x05D2", {4, 3, 2, 1, 0}},
    {"hebrew in brackets in latin", L"a (\x05D0\x05D1) b", {0, 1, 2, 4, 3, 5, 6, 7}},
    // A mark stays with its letter.
    {"hebrew with a point", L"\x05E9\x05C1\x05DC", {2, 0}},
};

class Order : public testing::TestWithParam<OrderCase> {};

TEST_P(Order, ClustersInVisualOrder)
{
    const OrderCase& c = GetParam();
    FontGuard font(FontSpec{L"DejaVu Sans", -32});
    EXPECT_EQ(visual_units(shaped(font.record(), c.text)), c.visual) << c.name;
}

// The test looks at blocks of units: one shaped unit anywhere in a long run,
// Latin or Japanese around it, is found; runs without one are not sent.
TEST(Shaping, OneShapedUnitAnywhereInALongRun)
{
    for (const wchar_t filler : {L'a', L'\x3042', L'\x0301', L'\xFB1C', L'\x2010'}) {
        for (int at : {0, 1, 63, 64, 65, 127, 128, 299}) {
            std::wstring text(300, filler);
            EXPECT_FALSE(run_needs_shaping(text.c_str(), static_cast<int>(text.size())));
            text[static_cast<std::size_t>(at)] = at % 2 ? L'\x05D0' : L'\x202B';
            EXPECT_TRUE(run_needs_shaping(text.c_str(), static_cast<int>(text.size())))
                << static_cast<unsigned>(filler) << " " << at;
            EXPECT_FALSE(run_needs_shaping(text.c_str(), at)) << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bidi, Order, testing::ValuesIn(order_cases));

FT_UInt glyph_of(const FontRecord& font, std::uint32_t code_point)
{
    return lookup_glyph_index(font.face->source, code_point);
}

TEST(Shaping, BracketsMirrorInRightToLeftText)
{
    FontGuard font(FontSpec{L"DejaVu Sans", -32});
    const ShapedRun run = shaped(font.record(), L"\x05D0(\x05D1)\x05D2");
    ASSERT_EQ(run.glyphs.size(), 5u);
    // Visually: gimel, the closing bracket drawn as "(", bet, "(" drawn as ")", alef.
    EXPECT_EQ(run.glyphs[1].glyph, glyph_of(font.record(), '('));
    EXPECT_EQ(run.glyphs[3].glyph, glyph_of(font.record(), ')'));
    const ShapedRun latin = shaped(font.record(), L"a(\x05D0)b");
    ASSERT_EQ(latin.glyphs.size(), 5u);
    EXPECT_EQ(latin.glyphs[1].glyph, glyph_of(font.record(), '('));
}

TEST(Shaping, ArabicLettersJoinAndLamAlefIsOneGlyph)
{
    FontGuard font(FontSpec{L"DejaVu Sans", -32});
    const FontRecord& record = font.record();
    // beh alone, then beh between two others: its medial form.
    const ShapedRun alone = shaped(record, L"\x0628");
    const ShapedRun joined = shaped(record, L"\x0628\x0628\x0628");
    ASSERT_EQ(alone.glyphs.size(), 1u);
    ASSERT_EQ(joined.glyphs.size(), 3u);
    EXPECT_EQ(alone.glyphs[0].glyph, glyph_of(record, 0x0628));
    EXPECT_NE(joined.glyphs[1].glyph, alone.glyphs[0].glyph);
    EXPECT_LT(joined.clusters[1].width, alone.clusters[0].width);

    const ShapedRun lam_alef = shaped(record, L"\x0644\x0627");
    ASSERT_EQ(lam_alef.clusters.size(), 1u);
    EXPECT_EQ(lam_alef.clusters[0].units, 2);
    EXPECT_EQ(lam_alef.glyphs.size(), 1u);
    EXPECT_NE(lam_alef.glyphs[0].glyph, glyph_of(record, 0x0644));
}

TEST(Shaping, ExtentsShareAClusterAmongItsLetters)
{
    Canvas canvas(FontSpec{L"DejaVu Sans", -32}, 4, 4);
    // lam-alef: one glyph, its width halved between the two letters.
    SIZE lam_alef{};
    const std::vector<INT> shared = canvas.measure(L"\x0644\x0627", &lam_alef);
    EXPECT_EQ(shared[1], lam_alef.cx);
    EXPECT_EQ(shared[0], lam_alef.cx / 2);
    // A joined word measures its shaped glyphs, narrower than its letters alone.
    SIZE word{};
    canvas.measure(L"\x0645\x0631\x062D\x0628\x0627", &word);
    int letters = 0;
    for (wchar_t letter : std::wstring(L"\x0645\x0631\x062D\x0628\x0627")) {
        SIZE one{};
        canvas.measure(std::wstring(1, letter), &one);
        letters += one.cx;
    }
    EXPECT_LT(word.cx, letters);
    // Points take no room of their own: shin with two points as wide as shin.
    SIZE pointed{};
    SIZE bare{};
    const std::vector<INT> points = canvas.measure(L"\x05E9\x05C1\x05B8\x05DC", &pointed);
    canvas.measure(L"\x05E9\x05DC", &bare);
    EXPECT_EQ(pointed.cx, bare.cx);
    EXPECT_EQ(points[0], points[2]);
}

// The run drawn at once against its letters drawn one by one, right to left.
TEST(Shaping, HebrewDrawsRightToLeft)
{
    const FontSpec font{L"DejaVu Sans", -32};
    const std::wstring word = L"\x05E9\x05DC\x05D5\x05DD";
    Canvas run(font, 120, 40, WHITE);
    Canvas letters(font, 120, 40, WHITE);
    ASSERT_TRUE(run.ok() && letters.ok());
    SIZE size{};
    const std::vector<INT> extents = run.measure(word, &size);
    ASSERT_TRUE(run.draw(word, 4, 0));
    int right = 4 + size.cx;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const INT width = extents[i] - (i ? extents[i - 1] : 0);
        right -= width;
        ASSERT_TRUE(letters.draw(word.substr(i, 1), right, 0));
    }
    EXPECT_EQ(right, 4);
    EXPECT_GT(run.count_not(WHITE, 0, 0, 120, 40), 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(run.pixel(x, y), letters.pixel(x, y)) << x << " " << y;
}

// Shaped glyphs of distinct widths in one right-to-left and one
// left-to-right cluster, laid out by the caller's advances.
TEST(Shaping, CallerAdvancesMakeCellsAtTheLeadingEdge)
{
    ShapedRun run;
    run.glyphs = {{nullptr, 1}, {nullptr, 2}, {nullptr, 3}};
    // Visually: a right-to-left cluster of units 1..2 (a letter and its mark,
    // the mark first), then the left-to-right unit 0.
    run.clusters = {{1, 2, 0, 2, true, 10}, {0, 1, 2, 1, false, 7}};
    const std::vector<int> own = {0, 10, 7};
    GlyphPens pens;
    place_shaped(run, own, nullptr, &pens);
    EXPECT_EQ(pens.pens, (std::vector<std::int64_t>{0, 0, 10}));
    EXPECT_EQ(pens.end, 17);

    const INT wider[] = {12, 10, 5}; // cells of 15 and 12
    place_shaped(run, own, wider, &pens);
    EXPECT_EQ(pens.pens, (std::vector<std::int64_t>{5, 5, 15}));
    EXPECT_EQ(pens.end, 27);

    const INT narrower[] = {3, 10, -6}; // cells of 4 and 3
    place_shaped(run, own, narrower, &pens);
    EXPECT_EQ(pens.pens, (std::vector<std::int64_t>{-6, -6, 4}));
    EXPECT_EQ(pens.end, 7);
}

TEST(Shaping, FaceWithoutArabicFallsBack)
{
    FontGuard font(FontSpec{L"Liberation Sans", -32});
    const FontRecord& record = font.record();
    ASSERT_EQ(glyph_of(record, 0x0645), 0u);
    const ShapedRun run = shaped(record, L"ab \x0645\x0631\x062D\x0628\x0627");
    ASSERT_GE(run.glyphs.size(), 8u);
    EXPECT_EQ(run.glyphs[0].face, record.face);
    for (std::size_t g = 3; g < run.glyphs.size(); ++g) {
        EXPECT_NE(run.glyphs[g].face, record.face);
        EXPECT_NE(run.glyphs[g].glyph, 0u);
    }
}

// A run drawn again (the next band of a picture) takes its glyphs from where
// the first call placed them: the same pixels, moved by the band's offset.
TEST(Shaping, DrawnAgainInABandAsAtFirst)
{
    const FontSpec font{L"DejaVu Sans", -32};
    const std::wstring text = L"ab \x0627\x0644\x0639\x0631\x0628\x064A\x0629 12";
    const std::vector<INT> spaced = {15, 15, 15, 20, -5, 12, 30, 20, 20, 14, 10, 25, 25};
    ASSERT_EQ(spaced.size(), text.size());
    for (const INT* advances : {static_cast<const INT*>(nullptr), spaced.data()}) {
        Canvas whole(font, 320, 40, WHITE);
        Canvas band(font, 100, 40, WHITE);
        ASSERT_TRUE(whole.ok() && band.ok());
        ASSERT_TRUE(whole.draw(text, 4, 0, advances));
        ASSERT_TRUE(band.draw(text, 4 - 120, 0, advances));
        EXPECT_GT(band.count_not(WHITE, 0, 0, 100, 40), 0);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(band.pixel(x, y), whole.pixel(x + 120, y)) << x << " " << y;
    }
}

} // namespace
