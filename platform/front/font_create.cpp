// CreateFontW: the face for the name and style, its pixel size and cell, and
// the rows of the strike-out and underline.
#include "platform/front/font_create.h"

#include "platform/faces/faces.h"
#include "platform/fonts/fonts.h"
#include "platform/glyphs/glyphs.h"
#include "platform/runs/runs.h"

#include <new>
#include <string>

namespace {

// LOGFONTW's face name holds 32 units with the terminator: Windows drops the rest.
constexpr int FACE_NAME_UNITS_MAX = 31;
constexpr int DEFAULT_WEIGHT = 400;
constexpr int BOLD_ABOVE = 550;
// HIRAGANA LETTER A, which every Japanese face has.
constexpr FT_UInt32 JAPANESE_SAMPLE = 0x3042;

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 units (one per wchar_t) to UTF-8; a lone surrogate becomes U+FFFD.
std::string face_name_utf8(LPCWSTR name)
{
    std::string out;
    if (!name)
        return out;
    int n = 0;
    while (n < FACE_NAME_UNITS_MAX && name[n])
        ++n;
    for (int i = 0; i < n; ++i) {
        const char32_t unit = static_cast<char32_t>(name[i]) & 0xFFFF;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < n) {
            const char32_t low = static_cast<char32_t>(name[i + 1]) & 0xFFFF;
            if (low >= 0xDC00 && low < 0xE000) {
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
    return out;
}

// The matched face, or any installed face that opens: creation fails only
// when no font file can be opened at all. settled goes false when a face
// did not open: the next call tries it again.
const FaceChoice* open_choice(const char* name, bool bold, bool italic, bool* settled)
{
    // Without the thread's FreeType (out of memory) no face opens; trying the
    // others would open one once it came up, a font never asked for.
    if (!ft_cache())
        return nullptr;
    const FaceChoice* choice = match_face(name, bold, italic);
    if (choice && face_opens(choice->source))
        return choice;
    *settled = false;
    for (std::size_t i = 0; (choice = installed_face(i, bold, italic)); ++i)
        if (face_opens(choice->source))
            return choice;
    return nullptr;
}

// A vertical font needs a face with a vertical form, one made for an East
// Asian code page; for any other name, Windows' and Wine's choice is a
// Japanese face, here the one Japanese text falls back to.
const FaceChoice* vertical_choice(const FaceChoice* choice, bool bold, bool italic,
                                  bool* settled)
{
    if (choice->source->tables.east_asian)
        return choice;
    const FaceChoice* japanese = fallback_face(JAPANESE_SAMPLE, bold, italic, false);
    if (!japanese)
        return choice;
    if (!face_opens(japanese->source)) {
        *settled = false;
        return choice;
    }
    return japanese->source->tables.east_asian ? japanese : choice;
}

bool weight_is_bold(int weight)
{
    return (weight == 0 ? DEFAULT_WEIGHT : weight) > BOLD_ABOVE;
}

// What a font's record is made from, but its name.
struct FontArguments {
    int height;
    bool bold;
    bool italic;
    bool underline;
    bool strike_out;
};

bool operator==(const FontArguments& a, const FontArguments& b)
{
    return a.height == b.height && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.strike_out == b.strike_out;
}

// The record's contents for the arguments; settled as for open_choice.
bool build(FontRecord* font, const FontArguments& arguments, const char* name, bool* settled)
{
    const bool bold = arguments.bold;
    const bool italic = arguments.italic;
    const bool vertical = name[0] == '@';
    const FaceChoice* choice = open_choice(vertical ? name + 1 : name, bold, italic, settled);
    if (!choice)
        return false;
    if (vertical)
        choice = vertical_choice(choice, bold, italic, settled);
    const FaceTables& tables = choice->source->tables;
    font->face = choice;
    font->ppem = pixel_size_for_height(tables, arguments.height);
    const CellMetrics cell = cell_metrics(tables, font->ppem);
    font->ascent = cell.ascent;
    font->descent = cell.descent;
    font->bold = bold;
    font->italic = italic;
    font->underline = arguments.underline;
    font->strike_out = arguments.strike_out;
    font->vertical = vertical;
    font->strike_out_rows = strike_out_rows(tables, font->ppem, cell.ascent);
    font->underline_rows = underline_rows(tables, font->ppem, cell.ascent);
    return true;
}

// Scripts make the same font call after call: the contents of the last font
// built are kept, and the same arguments get them again without a lookup,
// as long as the catalog's generation stays and no damaged face has been let
// go since. Only a font whose faces all opened is kept (one that did not is
// tried again at each call). One per thread, its face name at most
// FACE_NAME_UNITS_MAX units as CreateFontW reads it; nothing to free.
struct LastFont {
    bool kept;
    unsigned generation;
    FontArguments arguments;
    int name_units;
    WCHAR name[FACE_NAME_UNITS_MAX];
    FontRecord contents;
};

thread_local LastFont last_font{};

// Through one call: inlined, GCC works out the address again in the loops
// below, a call into the TLS resolver each time.
[[gnu::noinline]] LastFont& thread_last_font()
{
    return last_font;
}

// The units of the name CreateFontW reads, compared with those kept. The kept
// units hold no terminator, so name has none before their end either.
bool same_face_name(const LastFont& last, LPCWSTR name)
{
    if (!name)
        return last.name_units == 0;
    for (int n = 0; n < last.name_units; ++n)
        if (name[n] != last.name[n])
            return false;
    return last.name_units == FACE_NAME_UNITS_MAX || name[last.name_units] == 0;
}

bool is_last_font(const LastFont& last, unsigned generation, const FontArguments& arguments,
                  LPCWSTR name)
{
    return last.kept && last.generation == generation && last.arguments == arguments &&
           same_face_name(last, name);
}

void keep_last_font(LastFont& last, unsigned generation, const FontArguments& arguments,
                    LPCWSTR name, const FontRecord& font)
{
    last.generation = generation;
    last.arguments = arguments;
    last.name_units = 0;
    if (name)
        for (; last.name_units < FACE_NAME_UNITS_MAX && name[last.name_units]; ++last.name_units)
            last.name[last.name_units] = name[last.name_units];
    last.contents = font;
    last.kept = true;
}

} // namespace

bool build_font(FontRecord* font, int height, int weight, bool italic, bool underline,
                bool strike_out, const char* name)
{
    bool settled = true;
    return build(font, {height, weight_is_bold(weight), italic, underline, strike_out}, name,
                 &settled);
}

bool resolve_default_font(FontRecord* font)
{
    return build_font(font, 0, DEFAULT_WEIGHT, false, false, false, "");
}

const FontRecord* selected_font(DcRecord* dc)
{
    FontRecord* font = dc->font;
    if (!font->face && !resolve_default_font(font))
        return nullptr;
    return font;
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strike_out, DWORD char_set,
                  DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCWSTR face_name)
{
    // The callers ask for the defaults only: natural width, no rotation,
    // any character set, default quality and pitch.
    (void)width;
    (void)escapement;
    (void)orientation;
    (void)char_set;
    (void)out_precision;
    (void)clip_precision;
    (void)quality;
    (void)pitch_and_family;
    // A drawing begins with its font, no glyph held yet: faces whose file
    // failed a read are opened afresh, and the runs measured and placed
    // with them forgotten, so that a file whole again draws whole.
    LastFont& last = thread_last_font();
    if (drop_damaged_faces()) {
        forget_measured_run();
        last_placement().complete = false;
        last.kept = false;
    }
    const FacesInUse faces;
    FontRecord* font = new_font_record();
    if (!font)
        return nullptr;
    const FontArguments arguments{height, weight_is_bold(weight), italic != 0, underline != 0,
                                  strike_out != 0};
    // Read before the lookups: a change meanwhile makes the next call look again.
    const unsigned generation = checked_catalog_generation();
    if (ft_cache() && is_last_font(last, generation, arguments, face_name)) {
        *font = last.contents;
    } else {
        *font = FontRecord{};
        bool built = false;
        bool settled = true;
        try {
            const std::string name = face_name_utf8(face_name);
            built = build(font, arguments, name.c_str(), &settled);
        } catch (...) {
            // Out of memory in the font catalog: nothing may unwind into the caller.
            built = false;
        }
        if (!built) {
            discard_record(font);
            return nullptr;
        }
        if (settled)
            keep_last_font(last, generation, arguments, face_name, *font);
    }
    font->header = new_header(ObjectKind::font);
    register_object(&font->header);
    return reinterpret_cast<HFONT>(font);
}
