// A private fontconfig configuration, listed once; everything made from it is
// freed when the process ends, leaving fontconfig's own global state to any
// other user in the process.
#include "platform/font_catalog.h"

#include "platform/cache_stats.h"
#include "platform/ft_cache.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr int SYNTHETIC_BOLD_BELOW = 600;

FontCatalog* the_catalog = nullptr;

std::vector<std::string> strings_of(FcPattern* font, const char* object)
{
    std::vector<std::string> values;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(font, object, i, &value) == FcResultMatch; ++i)
        values.emplace_back(reinterpret_cast<const char*>(value));
    return values;
}

double double_of(FcPattern* font, const char* object, double fallback)
{
    double value = 0;
    return FcPatternGetDouble(font, object, 0, &value) == FcResultMatch ? value : fallback;
}

bool read_entry(FcPattern* font, CatalogEntry* entry)
{
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        return false;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    entry->source = face_source(reinterpret_cast<const char*>(file), index);
    if (!entry->source)
        return false;
    entry->families = strings_of(font, FC_FAMILY);
    entry->full_names = strings_of(font, FC_FULLNAME);
    entry->weight = static_cast<int>(
        FcWeightToOpenTypeDouble(double_of(font, FC_WEIGHT, FC_WEIGHT_REGULAR)));
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    entry->italic = slant != FC_SLANT_ROMAN;
    entry->width = static_cast<int>(double_of(font, FC_WIDTH, FC_WIDTH_NORMAL));
    return true;
}

bool list_fonts(FontCatalog* catalog)
{
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_FULLNAME,
                                            FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
    ++cache_stats.fontconfig_queries;
    FcFontSet* set = all && objects ? FcFontList(catalog->config, all, objects) : nullptr;
    if (objects)
        FcObjectSetDestroy(objects);
    if (all)
        FcPatternDestroy(all);
    if (!set)
        return false;
    for (int i = 0; i < set->nfont; ++i) {
        CatalogEntry entry{};
        if (read_entry(set->fonts[i], &entry))
            catalog->entries.push_back(std::move(entry));
    }
    FcFontSetDestroy(set);
    std::sort(catalog->entries.begin(), catalog->entries.end(),
              [](const CatalogEntry& a, const CatalogEntry& b) {
                  if (a.source->path != b.source->path)
                      return a.source->path < b.source->path;
                  return a.source->index < b.source->index;
              });
    return true;
}

void release_catalog()
{
    FontCatalog* catalog = the_catalog;
    the_catalog = nullptr;
    if (!catalog)
        return;
    for (FallbackList& list : catalog->fallback_lists)
        if (list.set)
            FcFontSetDestroy(list.set);
    for (FaceChoice* choice : catalog->choices)
        delete choice;
    if (catalog->config)
        FcConfigDestroy(catalog->config);
    delete catalog;
}

FontCatalog* create_catalog()
{
    auto* catalog = new (std::nothrow) FontCatalog{};
    if (!catalog)
        return nullptr;
    the_catalog = catalog;
    ++cache_stats.fontconfig_queries;
    catalog->config = FcInitLoadConfigAndFonts();
    if (!catalog->config || !list_fonts(catalog)) {
        release_catalog();
        return nullptr;
    }
    return catalog;
}

} // namespace

FontCatalog* font_catalog()
{
    if (the_catalog)
        return the_catalog;
    static bool exit_handler = false;
    if (!exit_handler) {
        exit_handler = true;
        std::atexit(release_catalog);
    }
    return create_catalog();
}

const FaceChoice* face_choice(FontCatalog& catalog, const CatalogEntry& entry, bool bold,
                              bool italic)
{
    const bool synthetic_bold = bold && entry.weight < SYNTHETIC_BOLD_BELOW;
    const bool synthetic_italic = italic && !entry.italic;
    for (const FaceChoice* choice : catalog.choices)
        if (choice->source == entry.source && choice->synthetic_bold == synthetic_bold &&
            choice->synthetic_italic == synthetic_italic)
            return choice;
    auto* choice = new (std::nothrow) FaceChoice{entry.source, synthetic_bold, synthetic_italic};
    if (!choice)
        return nullptr;
    catalog.choices.push_back(choice);
    return choice;
}

const CatalogEntry* catalog_entry(const FontCatalog& catalog, const char* file, int index)
{
    for (const CatalogEntry& entry : catalog.entries)
        if (entry.source->index == index && entry.source->path == file)
            return &entry;
    return nullptr;
}

FcPattern* styled_pattern(FontCatalog& catalog, FcPattern* pattern, bool bold, bool italic)
{
    FcPatternAddDouble(pattern, FC_WEIGHT,
                       FcWeightFromOpenTypeDouble(bold ? BOLD_WEIGHT : REGULAR_WEIGHT));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(catalog.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}
