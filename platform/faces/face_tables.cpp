// OS/2, post and head values as stored in the font, with conventional
// proportions for fonts that lack a table.
#include "platform/faces/face_tables.h"

#include FT_TRUETYPE_TABLES_H

#include <mutex>

namespace {

constexpr int DEFAULT_UNITS_PER_EM = 1000;
constexpr int PANOSE_PROPORTION = 3;
constexpr int PANOSE_MONOSPACED = 9;
// Code pages 932, 936, 949, 950 and 1361.
constexpr unsigned long EAST_ASIAN_CODE_PAGES = 0x1Ful << 17;

int units_per_em(FT_Face face)
{
    if (face->units_per_EM > 0)
        return face->units_per_EM;
    // Bitmap-only sfnt faces report 0 although their head table has it.
    auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    if (head && head->Units_Per_EM > 0)
        return head->Units_Per_EM;
    return DEFAULT_UNITS_PER_EM;
}

} // namespace

FaceTables read_face_tables(FT_Face face)
{
    FaceTables t{};
    t.units_per_em = units_per_em(face);
    t.scalable = FT_IS_SCALABLE(face);

    auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        t.win_ascent = os2->usWinAscent;
        t.win_descent = os2->usWinDescent;
    } else if (face->ascender - face->descender > 0) {
        t.win_ascent = face->ascender;
        t.win_descent = -face->descender;
    } else {
        t.win_ascent = t.units_per_em * 4 / 5;
        t.win_descent = t.units_per_em - t.win_ascent;
    }
    if (os2 && os2->version != 0xFFFF) {
        t.strike_out_position = os2->yStrikeoutPosition;
        t.strike_out_size = os2->yStrikeoutSize;
        t.average_width = os2->xAvgCharWidth;
        t.typo_descender = os2->sTypoDescender;
        t.fixed_pitch = os2->panose[PANOSE_PROPORTION] == PANOSE_MONOSPACED;
        t.east_asian = (os2->ulCodePageRange1 & EAST_ASIAN_CODE_PAGES) != 0;
    } else {
        t.strike_out_position = t.win_ascent / 3;
        t.strike_out_size = t.units_per_em / 20;
        t.average_width = t.units_per_em / 2;
        t.typo_descender = -t.win_descent;
        t.fixed_pitch = false;
    }
    // The raw table values: FreeType's face->underline_position is moved by
    // half the thickness.
    auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    if (post) {
        t.underline_position = post->underlinePosition;
        t.underline_thickness = post->underlineThickness;
    } else {
        t.underline_position = -t.units_per_em / 10;
        t.underline_thickness = t.units_per_em / 20;
    }
    return t;
}

void publish_face_tables(FaceSource& source, FT_Face face)
{
    if (source.tables_read.load(std::memory_order_acquire))
        return;
    // Constant-initialised; two threads opening a face at once read it once.
    static std::mutex writing;
    std::lock_guard<std::mutex> guard(writing);
    if (source.tables_read.load(std::memory_order_relaxed))
        return;
    source.tables = read_face_tables(face);
    source.tables_read.store(true, std::memory_order_release);
}
