// A private fontconfig configuration, listed once. It is released when the
// module is unloaded or the process exits; the records of the faces chosen
// from it are freed then too, unless another thread that reached them is
// still alive (it may be drawing with them right then: the process's end
// reclaims them instead). fontconfig's own global state is left to any other
// user in the process.
#include "platform/fonts/font_catalog.h"

#include "platform/base/base.h"
#include "platform/fonts/windows_faces.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr int SYNTHETIC_BOLD_BELOW = 600;

// Constant-initialised, and guarded by catalog_mutex.
std::mutex catalog_mutex;
FontCatalog* the_catalog = nullptr;
bool exit_handler = false;
// Set once the catalog is released at unload or exit: a thread that comes
// after it gets no catalog, rather than a new one beside faces that are gone.
bool released_for_good = false;
// Threads alive that have reached the catalog: each may hold its faces in
// its caches, or draw with them while another thread exits.
int catalog_threads = 0;

// Counts its thread in catalog_threads until the thread ends; made with
// catalog_mutex held. The thread that calls exit() ends its thread-local
// objects before the exit handlers run, so it does not count then.
struct CatalogThread {
    CatalogThread() { ++catalog_threads; }
    ~CatalogThread()
    {
        std::lock_guard<std::mutex> guard(catalog_mutex);
        --catalog_threads;
    }
    CatalogThread(const CatalogThread&) = delete;
    CatalogThread& operator=(const CatalogThread&) = delete;
};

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

// One record per file and face index, however many patterns list it.
FaceSource* source_for(FontCatalog* catalog, const char* path, int index)
{
    for (const auto& source : catalog->sources)
        if (source->index == index && source->path == path)
            return source.get();
    auto source = std::make_unique<FaceSource>();
    source->path = path;
    source->index = index;
    catalog->sources.push_back(std::move(source));
    return catalog->sources.back().get();
}

bool read_entry(FontCatalog* catalog, FcPattern* font, CatalogEntry* entry)
{
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        return false;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    entry->source = source_for(catalog, reinterpret_cast<const char*>(file), index);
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
        if (read_entry(catalog, set->fonts[i], &entry))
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

// At unload or exit. fontconfig is used under the lock alone, so its objects
// go at once, and no thread looks anything up afterwards. The records stay
// while another thread that reached them lives: it may be drawing with its
// faces right now. They stay reachable until the process is gone.
void release_catalog()
{
    std::lock_guard<std::mutex> guard(catalog_mutex);
    released_for_good = true;
    FontCatalog* catalog = the_catalog;
    if (!catalog)
        return;
    for (FallbackList& list : catalog->fallback_lists) {
        if (list.set)
            FcFontSetDestroy(list.set);
        list.set = nullptr;
        list.fonts.clear();
    }
    if (catalog->config)
        FcConfigDestroy(catalog->config);
    catalog->config = nullptr;
    if (catalog_threads > 0)
        return;
    the_catalog = nullptr;
    for (FaceChoice* choice : catalog->choices)
        delete choice;
    delete catalog;
}

// Null when fontconfig cannot be set up; tried again at the next call.
FontCatalog* create_catalog()
{
    auto* catalog = new (std::nothrow) FontCatalog{};
    if (!catalog)
        return nullptr;
    ++cache_stats.fontconfig_queries;
    catalog->config = FcInitLoadConfigAndFonts();
    // Without our rules the Windows faces get the substitute, as any unknown
    // name does; nothing else depends on them.
    if (catalog->config)
        FcConfigParseAndLoadFromMemory(
            catalog->config, reinterpret_cast<const FcChar8*>(WINDOWS_FACE_RULES), FcFalse);
    bool listed = false;
    try {
        listed = catalog->config && list_fonts(catalog);
    } catch (const std::bad_alloc&) {
        listed = false;
    }
    if (!listed) {
        if (catalog->config)
            FcConfigDestroy(catalog->config);
        delete catalog;
        return nullptr;
    }
    return catalog;
}

} // namespace

LockedCatalog lock_catalog()
{
    std::unique_lock<std::mutex> lock(catalog_mutex);
    thread_local CatalogThread counted;
    (void)counted;
    if (released_for_good)
        return {std::move(lock), nullptr};
    if (!the_catalog) {
        if (!exit_handler) {
            exit_handler = true;
            std::atexit(release_catalog);
        }
        the_catalog = create_catalog();
    }
    return {std::move(lock), the_catalog};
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
