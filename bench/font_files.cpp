#include "bench/font_files.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

std::vector<unsigned char> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    std::vector<unsigned char> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    in.seekg(0);
    if (size <= 0 || !in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

void read_os2(FontFile& font)
{
    FT_Library raw_library = nullptr;
    if (FT_Init_FreeType(&raw_library))
        throw std::runtime_error("FreeType cannot start");
    const std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(raw_library);
    FT_Face raw_face = nullptr;
    if (FT_New_Memory_Face(library.get(), font.bytes.data(),
                           static_cast<FT_Long>(font.bytes.size()), font.index, &raw_face))
        throw std::runtime_error("FreeType cannot open " + font.path);
    const std::unique_ptr<FT_FaceRec_, FaceDeleter> face(raw_face);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
    if (!os2 || face->units_per_EM == 0)
        throw std::runtime_error(font.path + " has no OS/2 table");
    font.units_per_em = face->units_per_EM;
    font.win_ascent = os2->usWinAscent;
    font.win_descent = os2->usWinDescent;
}

long muldiv(long a, long b, long c) { return (a * b + c / 2) / c; }

} // namespace

FontFile find_font_file(const std::string& family)
{
    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match)
        throw std::runtime_error("fontconfig matches nothing for " + family);

    FcChar8* matched_family = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    bool same_family = false;
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &matched_family) ==
                    FcResultMatch;
         ++i)
        same_family |= FcStrCmpIgnoreCase(matched_family,
                                          reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
    if (!same_family || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
        throw std::runtime_error(family + " is not installed");
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);

    FontFile font;
    font.family = family;
    font.path = reinterpret_cast<const char*>(file);
    font.index = index;
    font.bytes = read_file(font.path);
    read_os2(font);
    return font;
}

int ppem_for_cell_height(const FontFile& font, int height)
{
    const long cell_units = long{font.win_ascent} + font.win_descent;
    long ppem = muldiv(font.units_per_em, height, cell_units);
    if (ppem > 1 && muldiv(cell_units, ppem, font.units_per_em) > height)
        --ppem;
    return static_cast<int>(ppem);
}
