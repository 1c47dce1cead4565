// Face names as Windows matches them: family or full name, case-insensitive,
// no prefixes, no blank trimming; then the member of the family closest to
// the style asked for. A name that is no installed face may be a Windows face
// that fontconfig's rules (the system's metric aliases and our own) bind to
// an installed twin.
#include "platform/fonts/font_match.h"

#include "platform/base/base.h"
#include "platform/fonts/font_catalog.h"

#include <cstdlib>

namespace {

// Enough for the names of one process (and of each thread); the oldest goes
// first.
constexpr std::size_t NAME_MATCHES_MAX = 64;

bool same_name(const std::string& a, const char* b)
{
    return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()),
                              reinterpret_cast<const FcChar8*>(b)) == 0;
}

bool has_name(const std::vector<std::string>& names, const char* name)
{
    for (const std::string& candidate : names)
        if (same_name(candidate, name))
            return true;
    return false;
}

// Normal width first, then the weight nearest the one asked for, then slant;
// ties keep catalog order.
long style_distance(const CatalogEntry& entry, bool bold, bool italic)
{
    const long width = std::labs(entry.width - FC_WIDTH_NORMAL);
    const long weight = std::labs(entry.weight - (bold ? BOLD_WEIGHT : REGULAR_WEIGHT));
    const long slant = entry.italic != italic ? 1 : 0;
    return width * 1000000 + weight * 10 + slant;
}

const CatalogEntry* family_member(const FontCatalog& catalog, const char* name, bool bold,
                                  bool italic)
{
    const CatalogEntry* best = nullptr;
    long best_distance = 0;
    for (const CatalogEntry& entry : catalog.entries) {
        if (!has_name(entry.families, name))
            continue;
        const long distance = style_distance(entry, bold, italic);
        if (!best || distance < best_distance) {
            best = &entry;
            best_distance = distance;
        }
    }
    return best;
}

const CatalogEntry* full_name_entry(const FontCatalog& catalog, const char* name)
{
    for (const CatalogEntry& entry : catalog.entries)
        if (has_name(entry.full_names, name))
            return &entry;
    return nullptr;
}

// The first installed family that fontconfig's rules bind strongly to the
// name. Generic fallbacks (sans-serif and its preferred families) are bound
// weakly and are left to the substitute.
const CatalogEntry* alias_member(FontCatalog& catalog, const char* name, bool bold, bool italic)
{
    if (!*name)
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    ++cache_stats.fontconfig_queries;
    styled_pattern(catalog, pattern, bold, italic);
    const CatalogEntry* entry = nullptr;
    FcValue value;
    FcValueBinding binding = FcValueBindingWeak;
    // Value 0 is the name itself.
    for (int i = 1; !entry && FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) ==
                                  FcResultMatch;
         ++i)
        if (binding != FcValueBindingWeak && value.type == FcTypeString)
            entry = family_member(catalog, reinterpret_cast<const char*>(value.u.s), bold,
                                  italic);
    FcPatternDestroy(pattern);
    return entry;
}

const FaceChoice* substitute_face(FontCatalog& catalog, bool bold, bool italic)
{
    const int style = style_index(bold, italic);
    if (catalog.substitute_known[style])
        return catalog.substitutes[style];
    const FaceChoice* choice = nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (pattern) {
        styled_pattern(catalog, pattern, bold, italic);
        FcResult result = FcResultNoMatch;
        ++cache_stats.fontconfig_queries;
        FcPattern* font = FcFontMatch(catalog.config, pattern, &result);
        FcChar8* file = nullptr;
        int index = 0;
        if (font && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            const CatalogEntry* entry =
                catalog_entry(catalog, reinterpret_cast<const char*>(file), index);
            if (entry)
                choice = face_choice(catalog, *entry, bold, italic);
        }
        if (font)
            FcPatternDestroy(font);
        FcPatternDestroy(pattern);
    }
    if (!choice && !catalog.entries.empty())
        choice = face_choice(catalog, catalog.entries.front(), bold, italic);
    catalog.substitute_known[style] = true;
    catalog.substitutes[style] = choice;
    return choice;
}

const NameMatch* find_match(const std::vector<NameMatch>& matches, const char* name, int style)
{
    for (const NameMatch& match : matches)
        if (match.style == style && match.name == name)
            return &match;
    return nullptr;
}

void remember(std::vector<NameMatch>& matches, const char* name, int style,
              const FaceChoice* choice)
{
    if (matches.size() >= NAME_MATCHES_MAX)
        matches.erase(matches.begin());
    matches.push_back({name, style, choice});
}

} // namespace

const FaceChoice* match_face(const char* name, bool bold, bool italic)
{
    // Each thread's own copy of the answers it used, in front of the shared
    // record, so that a drawing with a name seen before takes no lock; valid
    // for the catalog's generation it was filled at. Freed when the thread ends.
    thread_local std::vector<NameMatch> thread_matches;
    thread_local unsigned thread_generation = 0;
    check_font_changes();
    const unsigned generation = catalog_generation();
    if (generation != thread_generation) {
        thread_matches.clear();
        thread_generation = generation;
    }
    const int style = style_index(bold, italic);
    if (const NameMatch* known = find_match(thread_matches, name, style))
        return known->choice;

    const LockedCatalog locked = lock_catalog();
    FontCatalog* catalog = locked.catalog;
    if (!catalog)
        return nullptr;
    const FaceChoice* choice = nullptr;
    if (const NameMatch* known = find_match(catalog->name_matches, name, style)) {
        choice = known->choice;
    } else {
        const CatalogEntry* entry = family_member(*catalog, name, bold, italic);
        if (!entry)
            entry = full_name_entry(*catalog, name);
        if (!entry)
            entry = alias_member(*catalog, name, bold, italic);
        choice = entry ? face_choice(*catalog, *entry, bold, italic)
                       : substitute_face(*catalog, bold, italic);
        remember(catalog->name_matches, name, style, choice);
    }
    remember(thread_matches, name, style, choice);
    return choice;
}

unsigned checked_catalog_generation()
{
    check_font_changes();
    return catalog_generation();
}

const FaceChoice* installed_face(std::size_t i, bool bold, bool italic)
{
    const LockedCatalog locked = lock_catalog();
    FontCatalog* catalog = locked.catalog;
    if (!catalog || i >= catalog->entries.size())
        return nullptr;
    return face_choice(*catalog, catalog->entries[i], bold, italic);
}
