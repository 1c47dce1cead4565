// CreateFontW: pixel size and cell from the height, lines, and the face chosen
// for a name and style.
#include "canvas.h"

#include "platform/face_source.h"
#include "platform/gdi_objects.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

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

// One installed family a Windows name may stand for, and its regular file.
struct Twin {
    const char* family;
    const char* file;
};

struct WindowsNameCase {
    const wchar_t* name;
    // The families it stands for, in the rule's order: the first installed
    // one is drawn, and with none installed the name gets the substitute.
    std::vector<Twin> twins;
};

// Asked of fontconfig itself, under whatever configuration the process was
// given (FONTCONFIG_FILE chooses the font set).
bool family_installed(const char* family)
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    const bool installed = set && set->nfont > 0;
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return installed;
}

const Twin substitute = {"No Such Font Anywhere", "DejaVuSans.ttf"};

Twin expected_twin(const WindowsNameCase& c)
{
    for (const Twin& twin : c.twins)
        if (family_installed(twin.family))
            return twin;
    return substitute;
}

const Twin ipa_gothic = {"IPAGothic", "ipag.ttf"};
const Twin ipa_p_gothic = {"IPAPGothic", "ipagp.ttf"};
const Twin ipa_mincho = {"IPAMincho", "ipam.ttf"};
const Twin ipa_p_mincho = {"IPAPMincho", "ipamp.ttf"};
const Twin noto_sans = {"Noto Sans CJK JP", "NotoSansCJK-Regular.ttc"};
const Twin noto_sans_mono = {"Noto Sans Mono CJK JP", "NotoSansCJK-Regular.ttc"};
const Twin noto_serif = {"Noto Serif CJK JP", "NotoSerifCJK-Regular.ttc"};

// Windows faces as scripts name them, onto the installed twins: the system's
// metric aliases and our own rules for the Japanese faces.
const WindowsNameCase windows_names[] = {
    {L"Arial", {{"Liberation Sans", "LiberationSans-Regular.ttf"}}},
    {L"arial", {{"Liberation Sans", "LiberationSans-Regular.ttf"}}},
    {L"Times New Roman", {{"Liberation Serif", "LiberationSerif-Regular.ttf"}}},
    {L"Courier New", {{"Liberation Mono", "LiberationMono-Regular.ttf"}}},
    {L"Arial Narrow", {{"Liberation Sans Narrow", "LiberationSansNarrow-Regular.ttf"}}},
    {L"MS Gothic", {ipa_gothic, noto_sans_mono}},
    {L"ＭＳ ゴシック", {ipa_gothic, noto_sans_mono}},
    {L"MS PGothic", {ipa_p_gothic, noto_sans}},
    {L"ＭＳ Ｐゴシック", {ipa_p_gothic, noto_sans}},
    {L"MS UI Gothic", {ipa_p_gothic, noto_sans}},
    {L"MS Mincho", {ipa_mincho, noto_serif}},
    {L"ＭＳ 明朝", {ipa_mincho, noto_serif}},
    {L"MS PMincho", {ipa_p_mincho, noto_serif}},
    {L"ＭＳ Ｐ明朝", {ipa_p_mincho, noto_serif}},
    {L"Meiryo", {noto_sans, ipa_p_gothic}},
    {L"メイリオ", {noto_sans, ipa_p_gothic}},
    {L"Meiryo UI", {noto_sans, ipa_p_gothic}},
    {L"Yu Gothic", {noto_sans, ipa_p_gothic}},
    {L"游ゴシック", {noto_sans, ipa_p_gothic}},
    {L"Yu Gothic UI", {noto_sans, ipa_p_gothic}},
    {L"Yu Mincho", {noto_serif, ipa_p_mincho}},
    {L"游明朝", {noto_serif, ipa_p_mincho}},
    // Windows faces without a strongly bound twin keep the substitute.
    {L"Tahoma", {}},
    {L"MS Shell Dlg", {}},
    {L"Segoe UI", {}},
    {L"Cambria", {}},
    {L"sans-serif", {}},
};

std::wstring widened(const char* ascii)
{
    return std::wstring(ascii, ascii + std::strlen(ascii));
}

class WindowsNames : public testing::TestWithParam<WindowsNameCase> {};

TEST_P(WindowsNames, SameFaceAsTheTwinInEveryStyle)
{
    const WindowsNameCase& c = GetParam();
    const Twin twin_name = expected_twin(c);
    const std::wstring twin_face = widened(twin_name.family);
    for (int weight : {400, 700})
        for (bool italic : {false, true}) {
            FontGuard font(create(c.name, -32, weight, italic));
            FontGuard twin(create(twin_face.c_str(), -32, weight, italic));
            ASSERT_NE(font.font, nullptr);
            ASSERT_NE(twin.font, nullptr);
            EXPECT_EQ(font.record().face, twin.record().face)
                << twin_name.family << " " << weight << " " << italic;
            if (weight == 400 && !italic) {
                EXPECT_EQ(font.file(), twin_name.file) << twin_name.family;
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
