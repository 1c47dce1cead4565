// Vertical fonts ("@" + face name): which characters turn, the vertical
// forms, the face chosen, advances, and that upright characters draw as in
// the horizontal font. The drawn pixels are compared with the DLL's under
// Wine by the drawing cross-check.
#include "tests/platform/canvas.h"

#include "platform/glyphs/ft_cache.h"
#include "platform/runs/run_glyphs.h"
#include "platform/vertical/vertical_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

namespace {


struct TurnCase {
    char32_t code_point;
    bool turns;
};

// Turned even without a vertical form: Unicode's Vertical_Orientation U and
// Tu. Tr (ー, brackets, ：) and R turn only in a form of the face.
const TurnCase turn_cases[] = {
    {U'A', false},    {U'g', false},    {U'1', false},    {U' ', false},
    {0xFF71, false},  // half-width katakana
    {0x2026, false},  // horizontal ellipsis
    {0x3042, true},   {0x3041, true},   {0x30A2, true},   {0x6F22, true},
    {0x30FC, false},  // long vowel mark
    {0x300C, false},  {0x300F, false},  {0xFF08, false},  {0xFF1A, false},
    {0x201C, false},  {0x3001, true},   {0x3002, true},   {0xFF21, true},  // full-width Latin
    {0x20B9F, true},  // a supplementary-plane kanji
    {0x00B1, true},   // plus-minus, upright in vertical text
};

TEST(VerticalText, WhichCharactersTurnWithoutAForm)
{
    for (const TurnCase& c : turn_cases)
        EXPECT_EQ(turns_without_vertical_form(c.code_point), c.turns) << std::hex << c.code_point;
}

struct FaceTurnCase {
    const wchar_t* face;
    char32_t code_point;
    bool turned;
};

// What the DLL turns under Wine: a character with a vertical form in the
// face turns in it whatever its orientation, one without only if it is U or
// Tu. IPAGothic has no form for ：－, IPAPGothic has; Noto Sans CJK JP's
// vrt2 has none for ：‘ (its vert has one for ：, which does not count).
const FaceTurnCase face_turn_cases[] = {
    {L"@IPAGothic", 0x30FC, true},          {L"@IPAGothic", 0x300C, true},
    {L"@IPAGothic", 0x201C, true},          {L"@IPAGothic", 0x2018, true},
    {L"@IPAGothic", 0xFFE3, true},          {L"@IPAGothic", 0xFF3F, true},
    {L"@IPAGothic", 0x2192, true},          {L"@IPAGothic", 0xFF1A, false},
    {L"@IPAGothic", 0xFF0D, false},         {L"@IPAGothic", U'A', false},
    {L"@IPAGothic", 0x3042, true},          {L"@IPAPGothic", 0xFF1A, true},
    {L"@IPAPGothic", 0xFF0D, true},         {L"@IPAPGothic", 0x201D, true},
    {L"@Noto Sans CJK JP", 0xFF1A, false},  {L"@Noto Sans CJK JP", 0x2018, false},
    {L"@Noto Sans CJK JP", 0x2015, true},   {L"@Noto Sans CJK JP", 0x3001, true},
    {L"@Noto Sans CJK JP", U'A', false},
};

TEST(VerticalText, WhichCharactersTurnInTheFace)
{
    for (const FaceTurnCase& c : face_turn_cases) {
        FontGuard font(FontSpec{c.face, -32});
        ASSERT_NE(font.font, nullptr);
        const WCHAR text[] = {static_cast<WCHAR>(c.code_point)};
        const FaceChoice* previous = nullptr;
        const CharGlyph g = resolve_char(font.record(), text, 1, 0, &previous);
        EXPECT_EQ(g.turned, c.turned) << std::hex << int(c.code_point) << " in "
                                      << std::string(c.face, c.face + wcslen(c.face));
    }
}

struct FormCase {
    const wchar_t* face;
    char32_t code_point;
    bool has_form;
};

// The punctuation, the long vowel mark and small kana have vertical forms;
// kana and kanji are their own.
const FormCase form_cases[] = {
    {L"IPAGothic", 0x30FC, true},         {L"IPAGothic", 0x300C, true},
    {L"IPAGothic", 0x3002, true},         {L"IPAGothic", 0x3001, true},
    {L"IPAGothic", 0x3041, true},         {L"IPAGothic", 0xFF08, true},
    {L"IPAGothic", 0x3042, false},        {L"IPAGothic", 0x6F22, false},
    {L"Noto Sans CJK JP", 0x30FC, true},  {L"Noto Sans CJK JP", 0x300E, true},
    {L"Noto Sans CJK JP", 0x3063, true},  {L"Noto Sans CJK JP", 0x6F22, false},
    {L"DejaVu Sans", U'(', false},
};

TEST(VerticalText, VerticalFormsFromTheFace)
{
    for (const FormCase& c : form_cases) {
        FontGuard font(FontSpec{c.face, -32});
        ASSERT_NE(font.font, nullptr);
        FaceSource* source = font.record().face->source;
        const FT_UInt glyph = lookup_glyph_index(source, c.code_point);
        ASSERT_NE(glyph, 0u) << std::hex << c.code_point;
        EXPECT_EQ(vertical_form(source, glyph) != glyph, c.has_form)
            << std::hex << c.code_point;
        // Asked again, from the thread's memo.
        EXPECT_EQ(vertical_form(source, glyph) != glyph, c.has_form);
    }
}

struct ChoiceCase {
    const wchar_t* vertical;
    const wchar_t* horizontal;
};

// The face of the name without "@" when it has a vertical form (an East
// Asian face); otherwise the Japanese face, as the DLL under Wine chose.
const ChoiceCase choice_cases[] = {
    {L"@IPAGothic", L"IPAGothic"},
    {L"@ipagothic", L"IPAGothic"},
    {L"@Noto Sans CJK JP", L"Noto Sans CJK JP"},
    {L"@Noto Sans CJK KR", L"Noto Sans CJK KR"},
    {L"@IPAPGothic", L"IPAPGothic"},
    {L"@MS Gothic", L"IPAGothic"},
    {L"@DejaVu Sans", L"IPAGothic"},
    {L"@Liberation Sans", L"IPAGothic"},
    {L"@No Such Font", L"IPAGothic"},
    {L"@", L"IPAGothic"},
};

TEST(VerticalText, FaceChosenForTheName)
{
    for (const ChoiceCase& c : choice_cases) {
        FontGuard vertical(FontSpec{c.vertical, -32});
        FontGuard horizontal(FontSpec{c.horizontal, -32});
        ASSERT_NE(vertical.font, nullptr);
        ASSERT_NE(horizontal.font, nullptr);
        EXPECT_TRUE(vertical.record().vertical);
        EXPECT_FALSE(horizontal.record().vertical);
        // The same font file (fontconfig may list it under a second path, a
        // link), with the same styles.
        const FaceChoice& v = *vertical.record().face;
        const FaceChoice& h = *horizontal.record().face;
        EXPECT_EQ(std::filesystem::canonical(v.source->path),
                  std::filesystem::canonical(h.source->path))
            << v.source->path;
        EXPECT_EQ(v.source->index, h.source->index);
        EXPECT_EQ(v.synthetic_bold, h.synthetic_bold);
        // The face's own cell.
        EXPECT_EQ(cell_height(vertical.record()), cell_height(horizontal.record()));
    }
}

// Turned characters advance by their vertical advance, upright ones by
// their own; observed with the DLL under Wine on IPAPGothic at -32.
TEST(VerticalText, VerticalAdvances)
{
    Canvas canvas({L"@IPAPGothic", -32}, 8, 8);
    ASSERT_TRUE(canvas.ok());
    const std::wstring text = {0x3042, 0x3041, 0x30FC, 0x300C, 0x3002, L'A', L'1'};
    const std::vector<INT> extents = canvas.measure(text);
    const std::vector<INT> expected = {29, 54, 84, 102, 118, 138, 158};
    EXPECT_EQ(extents, expected);

    Canvas horizontal({L"IPAPGothic", -32}, 8, 8);
    const std::vector<INT> flat = horizontal.measure(text);
    // ぁ and the punctuation advance differently when turned.
    EXPECT_NE(flat, extents);
    EXPECT_EQ(flat[0], extents[0]);
}

// Characters that turn only in their vertical forms advance by the form's
// vertical advance; observed with the DLL under Wine on IPAPGothic at -30,
// where the upright “‘－＝ advance 17, 12, 25 and 25.
TEST(VerticalText, FormsAdvanceVertically)
{
    Canvas canvas({L"@IPAPGothic", -30}, 8, 8);
    ASSERT_TRUE(canvas.ok());
    const std::vector<INT> extents = canvas.measure(std::wstring{0x201C, 0x2018, 0xFF0D, 0xFF1D});
    EXPECT_EQ(extents, (std::vector<INT>{30, 60, 84, 114}));
}

struct CutInkCase {
    int height;
    wchar_t character;
    int first_column;
    int last_column;
    int first_row;
    int last_row;
};

// The ink of ￣＿ in "@IPAGothic" as the DLL draws it under Wine. Their
// vertical forms are lines a pixel taller than the em: cut at the ascent,
// they move a pixel back and lose the top. At 15 px (bilevel) the line of ＿
// is hinted to no width on a pixel's edge and still draws.
const CutInkCase cut_ink_cases[] = {
    {-30, 0xFFE3, 0, 28, 0, 0},
    {-30, 0xFF3F, 0, 28, 29, 29},
    {-15, 0xFF3F, 0, 12, 14, 14},
};

TEST(VerticalText, FormsCutAtTheAscentAndDescent)
{
    for (const CutInkCase& c : cut_ink_cases) {
        Canvas canvas({L"@IPAGothic", c.height}, 60, 60);
        ASSERT_TRUE(canvas.ok());
        ASSERT_TRUE(canvas.draw(std::wstring(1, c.character), 0, 0));
        int first = canvas.width(), last = -1, top = canvas.height(), bottom = -1;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (canvas.pixel(x, y) != 0xFFFFFFFF) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        const std::string what = std::to_string(int(c.character)) + " at " + std::to_string(c.height);
        EXPECT_EQ(first, c.first_column) << what;
        EXPECT_EQ(last, c.last_column) << what;
        EXPECT_EQ(top, c.first_row) << what;
        EXPECT_EQ(bottom, c.last_row) << what;
    }
}

bool same_pixels(const Canvas& a, const Canvas& b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// Latin letters, digits and half-width katakana stay upright; kana turn.
TEST(VerticalText, UprightCharactersDrawAsInTheHorizontalFont)
{
    const std::wstring upright = {L'A', L'b', L'1', 0xFF71, 0xFF72};
    Canvas vertical({L"@Noto Sans CJK JP", -32}, 120, 50);
    Canvas horizontal({L"Noto Sans CJK JP", -32}, 120, 50);
    ASSERT_TRUE(vertical.ok() && horizontal.ok());
    ASSERT_TRUE(vertical.draw(upright, 2, 1));
    ASSERT_TRUE(horizontal.draw(upright, 2, 1));
    EXPECT_TRUE(same_pixels(vertical, horizontal));
    EXPECT_GT(vertical.count_not(0xFFFFFFFF, 0, 0, 120, 50), 0);

    const std::wstring kana = {0x3042, 0x3044};
    vertical.fill(0xFFFFFFFF);
    horizontal.fill(0xFFFFFFFF);
    ASSERT_TRUE(vertical.draw(kana, 2, 1));
    ASSERT_TRUE(horizontal.draw(kana, 2, 1));
    EXPECT_FALSE(same_pixels(vertical, horizontal));
}

// A turned glyph's ink is the upright one's a quarter turned: its width is
// the upright height and the other way round.
TEST(VerticalText, TurnedInkIsAQuarterTurned)
{
    const std::wstring long_vowel = {0x30FC};
    Canvas vertical({L"@IPAGothic", -32}, 40, 40);
    Canvas horizontal({L"IPAGothic", -32}, 40, 40);
    ASSERT_TRUE(vertical.draw(long_vowel, 0, 0));
    ASSERT_TRUE(horizontal.draw(long_vowel, 0, 0));
    auto ink_box = [](const Canvas& c, int* w, int* h) {
        int x0 = c.width(), y0 = c.height(), x1 = -1, y1 = -1;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                if (c.pixel(x, y) != 0xFFFFFFFF) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        *w = x1 - x0 + 1;
        *h = y1 - y0 + 1;
    };
    int vw = 0, vh = 0, hw = 0, hh = 0;
    ink_box(vertical, &vw, &vh);
    ink_box(horizontal, &hw, &hh);
    // The horizontal bar of ー; its vertical form is a vertical bar, turned
    // back into a horizontal one.
    EXPECT_GT(hw, 4 * hh);
    EXPECT_GT(vw, 4 * vh);
}

struct BoldInkCase {
    int height;
    wchar_t character;
    int first_column;
    int last_column;
};

// Columns of ink that the DLL draws under Wine for one character of
// "@IPAGothic" at weight 700, a face without a bold one. Closing brackets and
// 、。 sit high in the em: their emboldened top reaches past the ascent, which
// cuts the box and moves the glyph. 」 and （ stay below it.
const BoldInkCase bold_ink_cases[] = {
    {-30, 0x300D, 9, 18},  {-30, 0x300F, 8, 20},  {-30, 0xFF08, 8, 18},
    {-30, 0xFF09, 9, 18},  {-30, 0x3001, 10, 18}, {-30, 0x3002, 10, 18},
    {-48, 0xFF09, 15, 30}, {-48, 0x3001, 16, 30},
};

TEST(VerticalText, SyntheticBoldCutAtTheAscent)
{
    for (const BoldInkCase& c : bold_ink_cases) {
        Canvas canvas({L"@IPAGothic", c.height, 700}, 60, 60);
        ASSERT_TRUE(canvas.ok());
        ASSERT_TRUE(canvas.draw(std::wstring(1, c.character), 0, 0));
        int first = canvas.width(), last = -1;
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.count_not(0xFFFFFFFF, x, 0, x + 1, canvas.height()) > 0) {
                first = std::min(first, x);
                last = x;
            }
        EXPECT_EQ(first, c.first_column) << std::hex << int(c.character) << " at " << std::dec
                                         << c.height;
        EXPECT_EQ(last, c.last_column) << std::hex << int(c.character) << " at " << std::dec
                                       << c.height;
    }
}

struct ItalicInkCase {
    int height;
    int weight;
    wchar_t character;
    int first_column;
    int last_column;
    int first_row;
    int last_row;
};

// The ink's box that the DLL draws under Wine for one italic character of
// "@IPAGothic". The shear moves the turned glyph along the line by a quarter
// of the descent; with synthetic bold its centring adds a fraction of its
// own, and the two are dropped to whole pixels together. -30 has a descent
// of 4 px, the others leave fractions; -13 is a bilevel size, drawn in grey.
const ItalicInkCase italic_ink_cases[] = {
    {-30, 400, 0x3042, 1, 25, 1, 26},  {-22, 400, 0x3042, 1, 19, 1, 19},
    {-45, 400, 0x30FC, 2, 37, 12, 24}, {-12, 400, 0x3042, 0, 9, 0, 10},
    {-13, 700, 0x3042, 0, 11, 0, 11},  {-20, 700, 0x3042, 0, 17, 0, 17},
    {-21, 700, 0x300D, 6, 11, 0, 16},  {-29, 700, 0x300D, 8, 17, 0, 23},
    {-47, 700, 0x3002, 14, 27, 0, 6},  {-71, 700, 0x3002, 23, 43, 0, 9},
};

TEST(VerticalText, ItalicPlacedOnWholePixels)
{
    for (const ItalicInkCase& c : italic_ink_cases) {
        Canvas canvas({L"@IPAGothic", c.height, c.weight, true}, 120, 120);
        ASSERT_TRUE(canvas.ok());
        ASSERT_TRUE(canvas.draw(std::wstring(1, c.character), 0, 0));
        int first = canvas.width(), last = -1, top = canvas.height(), bottom = -1;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (canvas.pixel(x, y) != 0xFFFFFFFF) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        const std::string what = std::to_string(int(c.character)) + " at " +
                                 std::to_string(c.height) + ", weight " + std::to_string(c.weight);
        EXPECT_EQ(first, c.first_column) << what;
        EXPECT_EQ(last, c.last_column) << what;
        EXPECT_EQ(top, c.first_row) << what;
        EXPECT_EQ(bottom, c.last_row) << what;
    }
}

// Windows treats a surrogate pair as one character; Wine's GDI draws two
// missing-glyph boxes. The native build turns the character.
TEST(VerticalText, SurrogatePairTurnsAsOneCharacter)
{
    FontGuard font(FontSpec{L"@Noto Sans CJK JP", -32});
    ASSERT_NE(font.font, nullptr);
    const WCHAR text[] = {0xD842, 0xDF9F};
    const FaceChoice* previous = nullptr;
    const CharGlyph c = resolve_char(font.record(), text, 2, 0, &previous);
    EXPECT_TRUE(c.turned);
    EXPECT_EQ(c.units, 2);
    EXPECT_NE(c.glyph, 0u);

    Canvas canvas({L"@Noto Sans CJK JP", -32}, 8, 8);
    const std::vector<INT> extents = canvas.measure(std::wstring(text, text + 2));
    EXPECT_EQ(extents, (std::vector<INT>{0, 32}));
}

} // namespace
