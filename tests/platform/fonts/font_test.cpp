// CreateFontW: pixel size and cell from the height, lines, and the face chosen
// for a name and style.
#include "tests/platform/canvas.h"

#include "platform/faces/face_source.h"
#include "platform/base/gdi_objects.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {


HFONT create(const wchar_t* name, int height, int weight = 400, bool italic = false,
             bool underline = false, bool strike_out = false)
{
    return CreateFontW(height, 0, 0, 0, weight, italic, underline, strike_out, DEFAULT_CHARSET,
                       0, 0, 0, 0, name);
}

struct HeightCase {
    const wchar_t* face;
    int height;
    int ppem;
    int ascent;
    int descent;
};

// Observed on Windows' GDI (Wine) with the same font files.
const HeightCase height_cases[] = {
    {L"DejaVu Sans", 48, 41, 38, 10},
    {L"DejaVu Sans", -48, 48, 45, 11},
    {L"Noto Sans CJK JP", 48, 33, 38, 10},
    {L"Noto Sans CJK JP", -48, 48, 56, 14},
};

class Heights : public testing::TestWithParam<HeightCase> {};

TEST_P(Heights, PixelSizeAndCell)
{
    const HeightCase& c = GetParam();
    FontGuard font(create(c.face, c.height));
    ASSERT_NE(font.font, nullptr);
    EXPECT_EQ(font.record().ppem, c.ppem);
    EXPECT_EQ(font.record().ascent, c.ascent);
    EXPECT_EQ(font.record().descent, c.descent);
}

INSTANTIATE_TEST_SUITE_P(Observed, Heights, testing::ValuesIn(height_cases));

struct CellCase {
    int height;
    int cell;
};

// The cell is not always the height asked for.
const CellCase dejavu_cells[] = {{500, 499}, {12, 11}, {3, 4}, {48, 48}, {1, 1}};

TEST(FontHeights, DejaVuCellsDifferFromHeight)
{
    for (const CellCase& c : dejavu_cells) {
        FontGuard font(create(L"DejaVu Sans", c.height));
        ASSERT_NE(font.font, nullptr);
        EXPECT_EQ(cell_height(font.record()), c.cell) << "height " << c.height;
    }
}

TEST(FontHeights, ZeroIsSixteen)
{
    FontGuard zero(create(L"DejaVu Sans", 0));
    FontGuard sixteen(create(L"DejaVu Sans", 16));
    EXPECT_EQ(zero.record().ppem, sixteen.record().ppem);
    EXPECT_EQ(cell_height(zero.record()), cell_height(sixteen.record()));
}

// Creation never fails for size: sizes beyond 65535 pixels become 1.
TEST(FontHeights, ExtremeHeights)
{
    const struct {
        int height;
        int ppem;
    } cases[] = {{-65535, 65535}, {-65536, 1}, {INT_MIN, 1}, {INT_MAX, 1}, {-1, 1}};
    for (const auto& c : cases) {
        FontGuard font(create(L"DejaVu Sans", c.height));
        ASSERT_NE(font.font, nullptr) << c.height;
        EXPECT_EQ(font.record().ppem, c.ppem) << c.height;
        EXPECT_GT(cell_height(font.record()), 0) << c.height;
    }
}

struct LineCase {
    const wchar_t* face;
    int strike_out_top;
    int underline_top;
};

TEST(FontLines, RowsAtHeight48)
{
    const LineCase cases[] = {{L"DejaVu Sans", 26, 38}, {L"Noto Sans CJK JP", 26, 41}};
    for (const LineCase& c : cases) {
        FontGuard font(create(c.face, 48, 400, false, true, true));
        ASSERT_NE(font.font, nullptr);
        EXPECT_TRUE(font.record().underline);
        EXPECT_TRUE(font.record().strike_out);
        EXPECT_EQ(font.record().strike_out_rows.top, c.strike_out_top);
        EXPECT_EQ(font.record().strike_out_rows.rows, 2);
        EXPECT_EQ(font.record().underline_rows.top, c.underline_top);
        EXPECT_EQ(font.record().underline_rows.rows, 2);
    }
}

TEST(FontLines, AtLeastOneRow)
{
    FontGuard font(create(L"DejaVu Sans", 8, 400, false, true, true));
    EXPECT_EQ(font.record().strike_out_rows.rows, 1);
    EXPECT_EQ(font.record().underline_rows.rows, 1);
}

struct MatchCase {
    const wchar_t* name;
    int weight;
    bool italic;
    const char* file;
    int index;
    bool synthetic_bold;
    bool synthetic_italic;
};

const MatchCase match_cases[] = {
    {L"DejaVu Sans", 400, false, "DejaVuSans.ttf", 0, false, false},
    {L"dejavu sans", 0, false, "DejaVuSans.ttf", 0, false, false},
    {L"DEJAVU SANS", 700, false, "DejaVuSans-Bold.ttf", 0, false, false},
    {L"DejaVu Sans", 550, false, "DejaVuSans.ttf", 0, false, false},
    {L"DejaVu Sans", 600, false, "DejaVuSans-Bold.ttf", 0, false, false},
    {L"DejaVu Sans", 900, false, "DejaVuSans-Bold.ttf", 0, false, false},
    {L"DejaVu Sans", 100, false, "DejaVuSans.ttf", 0, false, false},
    {L"DejaVu Sans", 400, true, "DejaVuSans-Oblique.ttf", 0, false, false},
    {L"DejaVu Sans", 700, true, "DejaVuSans-BoldOblique.ttf", 0, false, false},
    {L"DejaVu Sans Condensed", 400, false, "DejaVuSansCondensed.ttf", 0, false, false},
    {L"DejaVu Sans Bold", 400, false, "DejaVuSans-Bold.ttf", 0, false, false},
    {L"dejavu sans bold oblique", 400, false, "DejaVuSans-BoldOblique.ttf", 0, false, false},
    {L"Liberation Serif", 400, true, "LiberationSerif-Italic.ttf", 0, false, false},
    {L"IPAGothic", 400, false, "ipag.ttf", 0, false, false},
    {L"IPAゴシック", 400, false, "ipag.ttf", 0, false, false},
    {L"IPA Pゴシック", 400, false, "ipagp.ttf", 0, false, false},
    {L"IPAGothic", 700, false, "ipag.ttf", 0, true, false},
    {L"IPAGothic", 700, true, "ipag.ttf", 0, true, true},
    {L"Noto Sans CJK JP", 400, false, "NotoSansCJK-Regular.ttc", 0, false, false},
    {L"Noto Sans CJK JP", 700, false, "NotoSansCJK-Bold.ttc", 0, false, false},
    {L"Noto Sans CJK SC", 400, true, "NotoSansCJK-Regular.ttc", 2, false, true},
    {L"Noto Sans Mono CJK JP", 400, false, "NotoSansCJK-Regular.ttc", 5, false, false},
};

class FaceNames : public testing::TestWithParam<MatchCase> {};

TEST_P(FaceNames, ChooseFaceAndSynthesis)
{
    const MatchCase& c = GetParam();
    FontGuard font(create(c.name, 20, c.weight, c.italic));
    ASSERT_NE(font.font, nullptr);
    EXPECT_EQ(font.file(), c.file);
    EXPECT_EQ(font.record().face->source->index, c.index);
    EXPECT_EQ(font.record().face->synthetic_bold, c.synthetic_bold);
    EXPECT_EQ(font.record().face->synthetic_italic, c.synthetic_italic);
}

INSTANTIATE_TEST_SUITE_P(Installed, FaceNames, testing::ValuesIn(match_cases));

// Names that match nothing get the substitute, whatever family they resemble.
TEST(FaceNames, NoPrefixTrimmingOrFuzzyMatch)
{
    FontGuard unknown(create(L"No Such Font Anywhere", 20));
    ASSERT_NE(unknown.font, nullptr);
    const wchar_t* near_misses[] = {L"Liberation",       L"LiberationSans",
                                    L" Liberation Sans", L"Liberation Sans ",
                                    L"IPAGoth",          L"Noto Sans CJK",
                                    L"Liberation Sans Regular"};
    for (const wchar_t* name : near_misses) {
        FontGuard font(create(name, 20));
        ASSERT_NE(font.font, nullptr);
        EXPECT_EQ(font.record().face, unknown.record().face);
        EXPECT_EQ(font.file().find("Liberation"), std::string::npos);
    }
    FontGuard empty(create(L"", 20));
    FontGuard null_name(create(nullptr, 20));
    EXPECT_EQ(empty.record().face, unknown.record().face);
    EXPECT_EQ(null_name.record().face, unknown.record().face);
}

struct WindowsNameCase {
    const wchar_t* name;
    // The installed family it must draw exactly as, in every style.
    const wchar_t* twin;
    const char* file;
};

// Windows faces as scripts name them, onto the installed twins: the system's
// metric aliases and our own rules for the Japanese faces.
const WindowsNameCase windows_names[] = {
    {L"Arial", L"Liberation Sans", "LiberationSans-Regular.ttf"},
    {L"arial", L"Liberation Sans", "LiberationSans-Regular.ttf"},
    {L"Times New Roman", L"Liberation Serif", "LiberationSerif-Regular.ttf"},
    {L"Courier New", L"Liberation Mono", "LiberationMono-Regular.ttf"},
    {L"Arial Narrow", L"Liberation Sans Narrow", "LiberationSansNarrow-Regular.ttf"},
    {L"MS Gothic", L"IPAGothic", "ipag.ttf"},
    {L"ＭＳ ゴシック", L"IPAGothic", "ipag.ttf"},
    {L"MS PGothic", L"IPAPGothic", "ipagp.ttf"},
    {L"ＭＳ Ｐゴシック", L"IPAPGothic", "ipagp.ttf"},
    {L"MS UI Gothic", L"IPAPGothic", "ipagp.ttf"},
    {L"MS Mincho", L"Noto Serif CJK JP", "NotoSerifCJK-Regular.ttc"},
    {L"ＭＳ 明朝", L"Noto Serif CJK JP", "NotoSerifCJK-Regular.ttc"},
    {L"MS PMincho", L"Noto Serif CJK JP", "NotoSerifCJK-Regular.ttc"},
    {L"ＭＳ Ｐ明朝", L"Noto Serif CJK JP", "NotoSerifCJK-Regular.ttc"},
    {L"Meiryo", L"Noto Sans CJK JP", "NotoSansCJK-Regular.ttc"},
    {L"メイリオ", L"Noto Sans CJK JP", "NotoSansCJK-Regular.ttc"},
    {L"Meiryo UI", L"Noto Sans CJK JP", "NotoSansCJK-Regular.ttc"},
    {L"Yu Gothic", L"Noto Sans CJK JP", "NotoSansCJK-Regular.ttc"},
    {L"游ゴシック", L"Noto Sans CJK JP", "NotoSansCJK-Regular.ttc"},
    {L"Yu Mincho", L"Noto Serif CJK JP", "NotoSerifCJK-Regular.ttc"},
    {L"游明朝", L"Noto Serif CJK JP", "NotoSerifCJK-Regular.ttc"},
    // Windows faces without a strongly bound twin keep the substitute.
    {L"Tahoma", L"No Such Font Anywhere", "DejaVuSans.ttf"},
    {L"MS Shell Dlg", L"No Such Font Anywhere", "DejaVuSans.ttf"},
    {L"Segoe UI", L"No Such Font Anywhere", "DejaVuSans.ttf"},
    {L"Cambria", L"No Such Font Anywhere", "DejaVuSans.ttf"},
    {L"sans-serif", L"No Such Font Anywhere", "DejaVuSans.ttf"},
};

class WindowsNames : public testing::TestWithParam<WindowsNameCase> {};

TEST_P(WindowsNames, SameFaceAsTheTwinInEveryStyle)
{
    const WindowsNameCase& c = GetParam();
    for (int weight : {400, 700})
        for (bool italic : {false, true}) {
            FontGuard font(create(c.name, -32, weight, italic));
            FontGuard twin(create(c.twin, -32, weight, italic));
            ASSERT_NE(font.font, nullptr);
            ASSERT_NE(twin.font, nullptr);
            EXPECT_EQ(font.record().face, twin.record().face) << weight << " " << italic;
            if (weight == 400 && !italic) {
                EXPECT_EQ(font.file(), c.file);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Aliases, WindowsNames, testing::ValuesIn(windows_names));

TEST(FaceNames, SubstituteFollowsStyle)
{
    FontGuard regular(create(L"No Such Font Anywhere", 20));
    FontGuard bold(create(L"No Such Font Anywhere", 20, 700));
    ASSERT_NE(regular.font, nullptr);
    ASSERT_NE(bold.font, nullptr);
    // The machine's substitute (DejaVu Sans) has a bold face.
    EXPECT_NE(regular.file(), bold.file());
    EXPECT_FALSE(bold.record().face->synthetic_bold);
}

} // namespace
