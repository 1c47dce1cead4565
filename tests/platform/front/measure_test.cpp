// GetTextExtentExPointW: cumulative extents per UTF-16 unit from FreeType's
// hinted advances, surrogate pairs, variation selectors, controls, and the
// fixed-pitch and synthetic bold rules.
#include "tests/platform/canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t NOTHING = 0xFFFFFFFF;

struct ExtentCase {
    const char* name;
    FontSpec font;
    std::wstring text;
    // Per unit, the character whose advance (FreeType's, in the font's own
    // face) the unit adds; NOTHING adds 0.
    std::vector<std::uint32_t> steps;
    int extra_per_step;
};

const std::wstring grinning = utf16(0x1F600);
const std::wstring ivs = utf16(0xE0100);

const ExtentCase extent_cases[] = {
    {"latin", {L"DejaVu Sans", 48}, L"AVA", {'A', 'V', 'A'}, 0},
    {"no_kerning", {L"DejaVu Sans", 20}, L"AVAWAY", {'A', 'V', 'A', 'W', 'A', 'Y'}, 0},
    {"bold_face", {L"DejaVu Sans", 48, 700}, L"Ab", {'A', 'b'}, 0},
    {"oblique_face", {L"DejaVu Sans", -30, 400, true}, L"Ab", {'A', 'b'}, 0},
    // The high surrogate adds nothing, the low one the whole character.
    {"surrogate_pair", {L"DejaVu Sans", 48}, L"A" + grinning + L"A", {'A', NOTHING, 0x1F600, 'A'}, 0},
    {"zero_width_joiner", {L"DejaVu Sans", 48}, L"a\u200Db", {'a', 0x200D, 'b'}, 0},
    {"controls_are_notdef", {L"DejaVu Sans", 48}, L"\t\nA\r", {'\t', '\n', 'A', '\r'}, 0},
    {"lone_surrogates", {L"DejaVu Sans", 48}, L"\xDE00\xD83D", {0xDE00, 0xD83D}, 0},
    {"lone_high_at_end", {L"DejaVu Sans", 48}, L"A\xD83D", {'A', 0xD83D}, 0},
    // DejaVu maps U+FE0F to an empty glyph of no advance.
    {"selector_the_face_maps", {L"DejaVu Sans", 48}, L"\u2764\uFE0F", {0x2764, 0xFE0F}, 0},
    // No installed face maps U+E0100: it is invisible.
    {"selector_nothing_maps", {L"DejaVu Sans", 48}, L"A" + ivs + L"B",
     {'A', NOTHING, NOTHING, 'B'}, 0},
    {"ideographic_variation", {L"Noto Sans CJK JP", 48}, L"\u845B" + ivs + L"\u845B",
     {0x845B, NOTHING, NOTHING, 0x845B}, 0},
    {"synthetic_bold_adds_a_pixel", {L"IPAGothic", 48, 700}, L"AB", {'A', 'B'}, 1},
    {"synthetic_italic_keeps_advances", {L"IPAGothic", 48, 400, true}, L"AB", {'A', 'B'}, 0},
};

class Extents : public testing::TestWithParam<ExtentCase> {};

TEST_P(Extents, CumulativePerUnit)
{
    const ExtentCase& c = GetParam();
    Canvas canvas(c.font, 1, 1);
    ASSERT_TRUE(canvas.ok());
    ASSERT_EQ(c.text.size(), c.steps.size());
    SIZE size;
    const std::vector<INT> extents = canvas.measure(c.text, &size);
    const FontRecord& font = canvas.font();
    int expected = 0;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        if (c.steps[i] != NOTHING)
            expected += reference_glyph(*font.face->source, font.ppem, c.steps[i]).advance +
                        c.extra_per_step;
        EXPECT_EQ(extents[i], expected) << "unit " << i;
    }
    EXPECT_EQ(size.cx, expected);
    EXPECT_EQ(size.cy, font.ascent + font.descent);
}

INSTANTIATE_TEST_SUITE_P(Texts, Extents, testing::ValuesIn(extent_cases),
                         [](const testing::TestParamInfo<ExtentCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Measure, EmptyTextIsZeroByZero)
{
    Canvas canvas({L"DejaVu Sans", 48}, 1, 1);
    SIZE size{-1, -1};
    EXPECT_TRUE(GetTextExtentExPointW(canvas.dc(), L"", 0, 0, nullptr, nullptr, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);
}

TEST(Measure, RefusesBadArguments)
{
    Canvas canvas({L"DejaVu Sans", 48}, 1, 1);
    SIZE size;
    INT extents[2];
    EXPECT_FALSE(GetTextExtentExPointW(nullptr, L"ab", 2, 0, nullptr, extents, &size));
    EXPECT_FALSE(GetTextExtentExPointW(canvas.dc(), L"ab", -1, 0, nullptr, extents, &size));
    EXPECT_FALSE(GetTextExtentExPointW(canvas.dc(), nullptr, 2, 0, nullptr, extents, &size));
    EXPECT_FALSE(GetTextExtentExPointW(canvas.dc(), L"ab", 2, 0, nullptr, extents, nullptr));
}

TEST(Measure, FitCountsUnitsWithinMaximum)
{
    Canvas canvas({L"DejaVu Sans", 48}, 1, 1);
    const std::vector<INT> extents = canvas.measure(L"abcd");
    INT fit = -1;
    SIZE size;
    ASSERT_TRUE(GetTextExtentExPointW(canvas.dc(), L"abcd", 4, extents[1], &fit, nullptr, &size));
    EXPECT_EQ(fit, 2);
    ASSERT_TRUE(GetTextExtentExPointW(canvas.dc(), L"abcd", 4, 0, &fit, nullptr, &size));
    EXPECT_EQ(fit, 0);
}

// Runs measured again, in turn with other fonts and texts, and a buffer
// changed in place: each measurement is that of its own font and units,
// whatever was measured before it.
TEST(Measure, RepeatedAndInterleavedRunsKeepTheirOwnExtents)
{
    const FontSpec fonts[] = {{L"DejaVu Sans", 48}, {L"DejaVu Sans", 20},
                              {L"DejaVu Sans", 48, 700}, {L"DejaVu Sans", 48, 400, true}};
    const std::wstring texts[] = {L"AVAWAY", L"AVAWAm", L"AVAWA"};
    std::vector<std::unique_ptr<Canvas>> canvases;
    for (const FontSpec& font : fonts)
        canvases.push_back(std::make_unique<Canvas>(font, 1, 1));
    auto expected = [](const Canvas& canvas, const std::wstring& text) {
        std::vector<INT> extents;
        int total = 0;
        for (wchar_t c : text) {
            total += reference_glyph(*canvas.font().face->source, canvas.font().ppem,
                                     static_cast<std::uint32_t>(c))
                         .advance;
            extents.push_back(total);
        }
        return extents;
    };
    // Font and text of each measurement in turn: the same units again, in
    // the other fonts (same face at another size, other faces), and other
    // units of the same length.
    const std::pair<int, int> steps[] = {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 0}, {2, 0},
                                         {3, 0}, {0, 0}, {0, 1}, {0, 1}, {1, 1}, {0, 0},
                                         {0, 2}, {3, 2}, {3, 2}, {2, 2}, {1, 2}, {1, 1}};
    for (const auto& [f, t] : steps) {
        ASSERT_TRUE(canvases[f]->ok());
        SCOPED_TRACE(testing::Message() << "font " << f << " text " << t);
        SIZE size{-1, -1};
        const std::vector<INT> extents = canvases[f]->measure(texts[t], &size);
        const std::vector<INT> want = expected(*canvases[f], texts[t]);
        EXPECT_EQ(extents, want);
        EXPECT_EQ(size.cx, want.back());
    }

    std::wstring buffer = texts[0];
    const std::vector<INT> before = canvases[0]->measure(buffer);
    buffer[5] = L'm';
    std::vector<INT> after(buffer.size());
    SIZE size;
    ASSERT_TRUE(GetTextExtentExPointW(canvases[0]->dc(), buffer.c_str(),
                                      static_cast<int>(buffer.size()), 0, nullptr, after.data(),
                                      &size));
    EXPECT_EQ(before, expected(*canvases[0], texts[0]));
    EXPECT_EQ(after, expected(*canvases[0], texts[1]));
}

// IPAGothic (PANOSE proportion 9) at 45 pixels: the average width 1024/2048
// em scales to 23 (22.5 rounded away from zero), so full-width glyphs advance
// 46 where FreeType says 45; half-width glyphs keep FreeType's advance.
TEST(Measure, FixedPitchFullWidthIsTwiceAverage)
{
    Canvas canvas({L"IPAGothic", 48}, 1, 1);
    ASSERT_EQ(canvas.font().ppem, 45);
    const FaceSource& source = *canvas.font().face->source;
    ASSERT_EQ(reference_glyph(source, 45, 0x3042).advance, 45);
    const int half = reference_glyph(source, 45, 'A').advance;
    const std::vector<INT> extents = canvas.measure(L"A\u3042\u6F22");
    EXPECT_EQ(extents[0], half);
    EXPECT_EQ(extents[1], half + 46);
    EXPECT_EQ(extents[2], half + 92);
}

// A character the face lacks advances as its fallback face lays it out.
TEST(Measure, FallbackCharacterAdvancesAsInItsOwnFace)
{
    Canvas dejavu({L"DejaVu Sans", 48}, 1, 1);
    ASSERT_EQ(dejavu.font().ppem, 41);
    Canvas ipa({L"IPAGothic", -41}, 1, 1);
    const std::vector<INT> mixed = dejavu.measure(L"\u3042");
    const std::vector<INT> alone = ipa.measure(L"\u3042");
    EXPECT_GT(mixed[0], 0);
    EXPECT_EQ(mixed[0], alone[0]);
}

// Colour emoji: Noto Color Emoji's 136-pixel advance at its 109-pixel strike,
// scaled to the run's size.
TEST(Measure, EmojiStrikeAdvanceScalesToRun)
{
    Canvas canvas({L"Noto Sans CJK JP", -109}, 1, 1);
    const std::vector<INT> at_strike = canvas.measure(grinning);
    EXPECT_EQ(at_strike[0], 0);
    EXPECT_EQ(at_strike[1], 136);
    Canvas smaller({L"Noto Sans CJK JP", -33}, 1, 1);
    EXPECT_EQ(smaller.measure(grinning)[1], (136 * 33 + 54) / 109);
}

} // namespace
