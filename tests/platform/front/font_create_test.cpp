// CreateFontW called again: the same arguments give a font of the same
// contents in a handle of its own, any other argument the font it names, and
// a font installed or removed meanwhile is found as a first call finds it.
#include "tests/platform/canvas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

namespace {

// Everything a font record holds but its header.
using Contents = std::tuple<const FaceChoice*, int, int, int, bool, bool, bool, bool, int, int,
                            int, int, bool>;

Contents contents(const FontRecord& f)
{
    return {f.face,
            f.ppem,
            f.ascent,
            f.descent,
            f.bold,
            f.italic,
            f.underline,
            f.strike_out,
            f.strike_out_rows.top,
            f.strike_out_rows.rows,
            f.underline_rows.top,
            f.underline_rows.rows,
            f.vertical};
}

// Differs from every spec below in every argument.
const FontSpec UNRELATED{L"Liberation Serif", 37, 700, true, true, true};

// The font of spec made right after another one.
Contents made_after(const FontSpec& before, const FontSpec& spec)
{
    FontGuard first(before);
    EXPECT_NE(first.font, nullptr);
    FontGuard second(spec);
    EXPECT_NE(second.font, nullptr);
    EXPECT_NE(second.font, first.font);
    return second.font ? contents(second.record()) : Contents{};
}

struct ChangeCase {
    const char* name;
    FontSpec first;
    FontSpec second;
};

std::ostream& operator<<(std::ostream& out, const ChangeCase& c)
{
    return out << c.name;
}

const ChangeCase change_cases[] = {
    {"height", {L"DejaVu Sans", 20}, {L"DejaVu Sans", 21}},
    {"height_sign", {L"DejaVu Sans", 20}, {L"DejaVu Sans", -20}},
    {"weight_to_bold", {L"DejaVu Sans", 20, 400}, {L"DejaVu Sans", 20, 700}},
    {"weight_from_bold", {L"DejaVu Sans", 20, 600}, {L"DejaVu Sans", 20, 550}},
    {"italic", {L"DejaVu Sans", 20}, {L"DejaVu Sans", 20, 400, true}},
    {"underline", {L"DejaVu Sans", 20}, {L"DejaVu Sans", 20, 400, false, true}},
    {"strike_out", {L"DejaVu Sans", 20}, {L"DejaVu Sans", 20, 400, false, false, true}},
    {"name", {L"DejaVu Sans", 20}, {L"IPAGothic", 20}},
    {"name_longer", {L"DejaVu Sans", 20}, {L"DejaVu Sans Mono", 20}},
    {"name_shorter", {L"DejaVu Sans Mono", 20}, {L"DejaVu Sans", 20}},
    {"vertical", {L"IPAGothic", 20}, {L"@IPAGothic", 20}},
};

class FontChanges : public testing::TestWithParam<ChangeCase> {};

// A font kept from the call before must not stand in for another.
TEST_P(FontChanges, GiveTheFontTheyName)
{
    const ChangeCase& c = GetParam();
    const Contents expected = made_after(UNRELATED, c.second);
    ASSERT_NE(made_after(UNRELATED, c.first), expected) << "the case cannot tell the fonts apart";
    EXPECT_EQ(made_after(c.first, c.second), expected);
    EXPECT_EQ(made_after(c.second, c.second), expected);
}

INSTANTIATE_TEST_SUITE_P(EachArgument, FontChanges, testing::ValuesIn(change_cases),
                         [](const testing::TestParamInfo<ChangeCase>& info) {
                             return std::string(info.param.name);
                         });

// Each call gives a handle of its own, deleted on its own.
TEST(FontRepeats, SameArgumentsGiveDistinctHandles)
{
    const int before = platform_live_objects();
    const FontSpec spec{L"DejaVu Sans", 20};
    HFONT first = create_font(spec);
    HFONT second = create_font(spec);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(platform_live_objects(), before + 2);
    EXPECT_EQ(contents(*reinterpret_cast<const FontRecord*>(first)),
              contents(*reinterpret_cast<const FontRecord*>(second)));
    EXPECT_TRUE(DeleteObject(first));
    EXPECT_FALSE(DeleteObject(first));

    HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ stock = SelectObject(dc, second);
    ASSERT_NE(stock, nullptr);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentExPointW(dc, L"A", 1, 0, nullptr, nullptr, &size));
    EXPECT_GT(size.cx, 0);
    EXPECT_EQ(SelectObject(dc, stock), second);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(second));
    EXPECT_EQ(platform_live_objects(), before);
}

// Run by its own test entry, which names a folder for a private font
// configuration: the process must not have looked up a font before.
const char* const CATALOG_FOLDER_VARIABLE = "GLYPHKILN_CATALOG_CHANGE_FOLDER";
const char* const DEJAVU_FOLDER = "/usr/share/fonts/truetype/dejavu";
const char* const IPA_GOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
// Twice the catalog's check interval, and far beyond it under a sanitizer.
constexpr auto FOUND_WITHIN = std::chrono::seconds(30);

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Asks for the same font until its file is the one wanted.
bool found_within(const wchar_t* name, const std::string& file)
{
    const auto end = std::chrono::steady_clock::now() + FOUND_WITHIN;
    do {
        FontGuard font(create_font({name, 20}));
        if (font.font && font.file() == file)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

TEST(FontCatalogChange, FontsInstalledAndRemovedMeanwhileAreFound)
{
    const char* folder_variable = std::getenv(CATALOG_FOLDER_VARIABLE);
    if (!folder_variable)
        GTEST_SKIP() << "run by the platform_font_catalog_change test";
    ASSERT_TRUE(std::filesystem::exists(IPA_GOTHIC));
    const std::string folder = folder_variable;
    const std::string fonts = folder + "/fonts";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(fonts);
    write_file(folder + "/fonts.conf",
               std::string("<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>") + DEJAVU_FOLDER +
                   "</dir>\n  <dir>" + fonts + "</dir>\n  <cachedir>" + folder +
                   "/cache</cachedir>\n</fontconfig>\n");
    setenv("FONTCONFIG_FILE", (folder + "/fonts.conf").c_str(), 1);

    std::string substitute;
    for (int call = 0; call < 2; ++call) {
        FontGuard font(create_font({L"IPAGothic", 20}));
        ASSERT_NE(font.font, nullptr);
        ASSERT_NE(font.file(), "ipag.ttf");
        substitute = font.file();
    }
    // Whole, then moved in: fontconfig lists a folder once per change.
    std::filesystem::copy_file(IPA_GOTHIC, folder + "/kiln-ipag.part");
    std::filesystem::rename(folder + "/kiln-ipag.part", fonts + "/kiln-ipag.ttf");
    EXPECT_TRUE(found_within(L"IPAGothic", "kiln-ipag.ttf"));

    std::filesystem::remove(fonts + "/kiln-ipag.ttf");
    EXPECT_TRUE(found_within(L"IPAGothic", substitute));
}

} // namespace
