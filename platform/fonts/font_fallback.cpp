// Faces for characters a font lacks, as Windows' font linking supplies them:
// the first font of a fontconfig sort whose character set has the character.
// Sans-serif for Japanese, since the module's text comes from code page 932;
// the emoji family for emoji.
#include "platform/fonts/font_match.h"

#include "platform/base/base.h"
#include "platform/fonts/font_catalog.h"

#include <algorithm>
#include <iterator>

namespace {

// A bound on the remembered answers; the map starts over beyond it.
constexpr std::size_t FALLBACKS_MAX = 65536;

void sort_fonts(FontCatalog& catalog, int list_index, bool bold, bool italic)
{
    FallbackList& list = catalog.fallback_lists[list_index];
    list.sorted = true;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return;
    if (list_index == EMOJI_LIST) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("emoji"));
    } else {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    }
    styled_pattern(catalog, pattern, bold, italic);
    FcResult result = FcResultNoMatch;
    ++cache_stats.fontconfig_queries;
    list.set = FcFontSort(catalog.config, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!list.set)
        return;
    for (int i = 0; i < list.set->nfont; ++i) {
        FcPattern* font = list.set->fonts[i];
        FcChar8* file = nullptr;
        int index = 0;
        FcCharSet* characters = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch)
            continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        const CatalogEntry* entry =
            catalog_entry(catalog, reinterpret_cast<const char*>(file), index);
        if (entry)
            list.fonts.emplace_back(entry, characters);
    }
}

const FaceChoice* search(FontCatalog& catalog, int list_index, FT_UInt32 code_point,
                         bool bold, bool italic)
{
    FallbackList& list = catalog.fallback_lists[list_index];
    // The emoji sort is the same for every style.
    if (!list.sorted)
        sort_fonts(catalog, list_index, list_index != EMOJI_LIST && bold,
                   list_index != EMOJI_LIST && italic);
    for (const auto& font : list.fonts)
        if (FcCharSetHasChar(font.second, code_point))
            return face_choice(catalog, *font.first, bold, italic);
    return nullptr;
}

// Each thread's last answers, one place per key, in front of the shared
// record: text in a face that lacks its characters asks for every one of
// them, and this way takes no lock for a character seen before.
struct ThreadFallbacks {
    static constexpr unsigned SIZE = 1024;
    // The catalog's generation the answers were made at.
    unsigned generation;
    // key + 1, 0 for an empty place.
    std::uint64_t keys[SIZE];
    const FaceChoice* choices[SIZE];
};

const FaceChoice* shared_fallback(std::uint64_t key, FT_UInt32 code_point, int style, bool bold,
                                  bool italic, bool emoji)
{
    const LockedCatalog locked = lock_catalog();
    FontCatalog* catalog = locked.catalog;
    if (!catalog)
        return nullptr;
    auto found = catalog->fallbacks.find(key);
    if (found != catalog->fallbacks.end())
        return found->second;

    const FaceChoice* choice = nullptr;
    if (emoji)
        choice = search(*catalog, EMOJI_LIST, code_point, bold, italic);
    if (!choice)
        choice = search(*catalog, style, code_point, bold, italic);
    if (catalog->fallbacks.size() >= FALLBACKS_MAX)
        catalog->fallbacks.clear();
    catalog->fallbacks.emplace(key, choice);
    return choice;
}

} // namespace

const FaceChoice* fallback_face(FT_UInt32 code_point, bool bold, bool italic, bool emoji)
{
    // Constant-initialised, nothing to free when the thread ends.
    thread_local ThreadFallbacks own{};
    const unsigned generation = catalog_generation();
    if (own.generation != generation) {
        std::fill(std::begin(own.keys), std::end(own.keys), 0);
        own.generation = generation;
    }
    const int style = style_index(bold, italic);
    const std::uint64_t key = (std::uint64_t{code_point} << 3) |
                              static_cast<std::uint64_t>(style << 1) | (emoji ? 1u : 0u);
    const unsigned place = static_cast<unsigned>(key * 0x9E3779B97F4A7C15ull >> 54);
    if (own.keys[place] == key + 1)
        return own.choices[place];
    const FaceChoice* choice = shared_fallback(key, code_point, style, bold, italic, emoji);
    own.keys[place] = key + 1;
    own.choices[place] = choice;
    return choice;
}
