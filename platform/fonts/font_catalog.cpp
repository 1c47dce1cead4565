// A private fontconfig configuration, listed once and again whenever it
// changes (a font installed or removed). It is released when the
// module is unloaded or the process exits; the records of the faces chosen
// from it are freed then too, unless another thread that reached them is
// still alive (it may be drawing with them right then: the process's end
// reclaims them instead). fontconfig's own global state is left to any other
// user in the process.
#include "platform/fonts/font_catalog.h"

#include "platform/base/base.h"
#include "platform/fonts/windows_faces.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <new>
#include <unordered_map>

namespace {

constexpr int SYNTHETIC_BOLD_BELOW = 600;

// Windows finds a font by name as soon as it is installed. Two seconds keep
// that within a moment of the user's next action, while a check (two stats
// per configuration file and font folder, about fifty on Debian: 0.1 ms,
// under the lock) costs one thread a twenty-thousandth of its time.
constexpr long long CHECK_INTERVAL_MS = 2000;

// Constant-initialised and read without the lock: when the next check is
// due, on the coarse monotonic clock, and the catalog's generation.
std::atomic<long long> next_check_ms{0};
std::atomic<unsigned> generation{0};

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

long long coarse_now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

long long modified_ns(const struct stat& file)
{
    return static_cast<long long>(file.st_mtim.tv_sec) * 1000000000 + file.st_mtim.tv_nsec;
}

// Each font file stated once per listing, however many faces it holds.
using FileIdentities = std::unordered_map<std::string, FileIdentity>;

FileIdentity identity_of(FileIdentities& known, const std::string& path)
{
    auto found = known.find(path);
    if (found != known.end())
        return found->second;
    struct stat file {};
    FileIdentity identity{};
    if (stat(path.c_str(), &file) == 0)
        identity = {static_cast<unsigned long long>(file.st_dev),
                    static_cast<unsigned long long>(file.st_ino),
                    static_cast<long long>(file.st_size), modified_ns(file)};
    known.emplace(path, identity);
    return identity;
}

// One record per file version and face index, however many patterns or
// listings name it.
FaceSource* source_for(FontCatalog* catalog, FileIdentities& files, const char* path,
                       int index)
{
    const FileIdentity identity = identity_of(files, path);
    for (std::size_t i = 0; i < catalog->sources.size(); ++i) {
        FaceSource* source = catalog->sources[i].get();
        if (source->index == index && source->path == path &&
            catalog->source_files[i] == identity)
            return source;
    }
    auto source = std::make_unique<FaceSource>();
    source->path = path;
    source->index = index;
    catalog->source_files.reserve(catalog->sources.size() + 1);
    catalog->sources.push_back(std::move(source));
    catalog->source_files.push_back(identity);
    return catalog->sources.back().get();
}

bool read_entry(FontCatalog* catalog, FileIdentities& files, FcPattern* font,
                CatalogEntry* entry)
{
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        return false;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    entry->source = source_for(catalog, files, reinterpret_cast<const char*>(file), index);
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

// The entries of the configuration's fonts, their records reused where the
// file is the one they were made from.
bool list_fonts(FontCatalog* catalog, FcConfig* config, std::vector<CatalogEntry>* entries)
{
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_FULLNAME,
                                            FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
    ++cache_stats.fontconfig_queries;
    FcFontSet* set = all && objects ? FcFontList(config, all, objects) : nullptr;
    if (objects)
        FcObjectSetDestroy(objects);
    if (all)
        FcPatternDestroy(all);
    if (!set)
        return false;
    FileIdentities files;
    try {
        for (int i = 0; i < set->nfont; ++i) {
            CatalogEntry entry{};
            if (read_entry(catalog, files, set->fonts[i], &entry))
                entries->push_back(std::move(entry));
        }
    } catch (...) {
        FcFontSetDestroy(set);
        throw;
    }
    FcFontSetDestroy(set);
    std::sort(entries->begin(), entries->end(), [](const CatalogEntry& a, const CatalogEntry& b) {
        if (a.source->path != b.source->path)
            return a.source->path < b.source->path;
        return a.source->index < b.source->index;
    });
    return true;
}

void add_stamps(std::vector<PathStamp>* stamps, FcStrList* paths)
{
    if (!paths)
        return;
    for (FcChar8* path; (path = FcStrListNext(paths));) {
        struct stat file {};
        const bool exists = stat(reinterpret_cast<const char*>(path), &file) == 0;
        stamps->push_back({reinterpret_cast<const char*>(path), exists,
                           exists ? modified_ns(file) : 0});
    }
    FcStrListDone(paths);
}

std::vector<PathStamp> stamps_of(FcConfig* config)
{
    std::vector<PathStamp> stamps;
    add_stamps(&stamps, FcConfigGetConfigFiles(config));
    add_stamps(&stamps, FcConfigGetConfigDirs(config));
    add_stamps(&stamps, FcConfigGetFontDirs(config));
    return stamps;
}

bool stamps_changed(const std::vector<PathStamp>& stamps)
{
    for (const PathStamp& stamp : stamps) {
        struct stat file {};
        const bool exists = stat(stamp.path.c_str(), &file) == 0;
        if (exists != stamp.exists || (exists && modified_ns(file) != stamp.modified_ns))
            return true;
    }
    return false;
}

// The system's configuration with our rules; null when fontconfig cannot be
// set up. Without our rules the Windows faces get the substitute, as any
// unknown name does; nothing else depends on them.
FcConfig* load_config()
{
    ++cache_stats.fontconfig_queries;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config)
        FcConfigParseAndLoadFromMemory(
            config, reinterpret_cast<const FcChar8*>(WINDOWS_FACE_RULES), FcFalse);
    return config;
}

void forget_fallback_lists(FontCatalog* catalog)
{
    for (FallbackList& list : catalog->fallback_lists) {
        if (list.set)
            FcFontSetDestroy(list.set);
        list.set = nullptr;
        list.sorted = false;
        list.fonts.clear();
    }
}

// A new configuration in place of one that changed, and every answer made
// from the old one forgotten. The face records stay. The old catalog stays
// when the new configuration cannot be listed.
void renew_catalog(FontCatalog* catalog)
{
    // Stamped before the new configuration reads its folders: a change while
    // it does so is seen at the next check.
    std::vector<PathStamp> stamps = stamps_of(catalog->config);
    FcConfig* config = load_config();
    std::vector<CatalogEntry> entries;
    bool listed = false;
    try {
        listed = config && list_fonts(catalog, config, &entries);
    } catch (const std::bad_alloc&) {
        listed = false;
    }
    if (!listed) {
        if (config)
            FcConfigDestroy(config);
        return;
    }
    forget_fallback_lists(catalog);
    FcConfigDestroy(catalog->config);
    catalog->config = config;
    // A path both configurations read keeps the stamp taken before.
    catalog->stamps = stamps_of(config);
    for (PathStamp& stamp : catalog->stamps)
        for (const PathStamp& before : stamps)
            if (stamp.path == before.path)
                stamp = before;
    catalog->entries = std::move(entries);
    catalog->name_matches.clear();
    for (int style = 0; style < STYLE_COUNT; ++style) {
        catalog->substitute_known[style] = false;
        catalog->substitutes[style] = nullptr;
    }
    catalog->fallbacks.clear();
    generation.fetch_add(1, std::memory_order_release);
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
    forget_fallback_lists(catalog);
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
    catalog->config = load_config();
    bool listed = false;
    try {
        listed = catalog->config && list_fonts(catalog, catalog->config, &catalog->entries);
        if (listed)
            catalog->stamps = stamps_of(catalog->config);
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
        next_check_ms.store(coarse_now_ms() + CHECK_INTERVAL_MS, std::memory_order_relaxed);
    }
    return {std::move(lock), the_catalog};
}

void check_font_changes()
{
    const long long now = coarse_now_ms();
    if (now < next_check_ms.load(std::memory_order_relaxed))
        return;
    const LockedCatalog locked = lock_catalog();
    FontCatalog* catalog = locked.catalog;
    if (now < next_check_ms.load(std::memory_order_relaxed))
        return;
    next_check_ms.store(now + CHECK_INTERVAL_MS, std::memory_order_relaxed);
    if (!catalog || !catalog->config)
        return;
    // fontconfig compares whole seconds and forgets a change made in the
    // second it last checked; the stamps keep the nanoseconds.
    const bool up_to_date = FcConfigUptoDate(catalog->config);
    if (!up_to_date || stamps_changed(catalog->stamps))
        renew_catalog(catalog);
}

unsigned catalog_generation()
{
    return generation.load(std::memory_order_acquire);
}

bool FileIdentity::operator==(const FileIdentity& o) const
{
    return device == o.device && inode == o.inode && size == o.size &&
           modified_ns == o.modified_ns;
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
