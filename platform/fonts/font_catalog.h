// The installed fonts as fontconfig lists them, and the process-wide record of
// every name match, substitute and fallback made from them.
#pragma once

#include "platform/faces/faces.h"

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct CatalogEntry {
    FaceSource* source;
    // Every language's names.
    std::vector<std::string> families;
    std::vector<std::string> full_names;
    int weight; // OpenType scale
    bool italic;
    int width; // fontconfig scale, 100 is normal
};

// Fonts in the order of one fontconfig sort, each with its character set
// (owned by the sort's font set).
struct FallbackList {
    bool sorted;
    FcFontSet* set;
    std::vector<std::pair<const CatalogEntry*, const FcCharSet*>> fonts;
};

struct NameMatch {
    std::string name;
    int style;
    const FaceChoice* choice;
};

// The weights a font asking for regular or bold looks for.
constexpr int REGULAR_WEIGHT = 400;
constexpr int BOLD_WEIGHT = 700;

// Four styles: bold and italic asked for or not.
constexpr int STYLE_COUNT = 4;
constexpr int EMOJI_LIST = STYLE_COUNT;

// A font file as it was when a face record was made for it: a file changed
// since gets a record of its own, its tables read anew.
struct FileIdentity {
    unsigned long long device;
    unsigned long long inode;
    long long size;
    long long modified_ns;
    bool operator==(const FileIdentity& other) const;
};

// What a configuration was made from (its files and font folders), to tell
// a change that fontconfig's own test, to the second, can miss.
struct PathStamp {
    std::string path;
    bool exists;
    long long modified_ns;
};

// One for the process, shared by every thread and reached only through
// lock_catalog: its lock covers every fontconfig call made on the private
// configuration and every record below. When the configuration changes, the
// configuration, the entries, and the matches, substitutes and fallbacks
// made from them are replaced; the face records and choices stay (threads
// may be drawing with them, their addresses are cache keys) and only grow,
// one per font file version seen, until the process ends or the module is
// unloaded.
struct FontCatalog {
    FcConfig* config;
    std::vector<PathStamp> stamps;
    std::vector<std::unique_ptr<FaceSource>> sources;
    // The file each source was made from, by the same index.
    std::vector<FileIdentity> source_files;
    // Sorted by file and index, so that choices among equals are stable.
    std::vector<CatalogEntry> entries;
    std::vector<FaceChoice*> choices;
    std::vector<NameMatch> name_matches;
    bool substitute_known[STYLE_COUNT];
    const FaceChoice* substitutes[STYLE_COUNT];
    FallbackList fallback_lists[STYLE_COUNT + 1];
    std::unordered_map<std::uint64_t, const FaceChoice*> fallbacks;
};

inline int style_index(bool bold, bool italic)
{
    return (bold ? 1 : 0) + (italic ? 2 : 0);
}

// The catalog, locked for as long as the caller keeps the lock; catalog is
// null when fontconfig cannot be set up.
struct LockedCatalog {
    std::unique_lock<std::mutex> lock;
    FontCatalog* catalog;
};

LockedCatalog lock_catalog();

// Called at the start of each font lookup: at most once per check interval
// (two seconds) it takes the lock and asks whether the font configuration
// changed; if it did, the catalog is made again and the generation raised.
// Otherwise it costs one coarse clock read.
void check_font_changes();

// Raised each time the catalog is made again: each thread drops its own
// answers kept in front of the catalog when this differs from theirs.
unsigned catalog_generation();

// The entry's face for a font asking for bold and italic, with the styles it
// lacks marked for synthesis. One record per distinct choice.
const FaceChoice* face_choice(FontCatalog& catalog, const CatalogEntry& entry, bool bold,
                              bool italic);

const CatalogEntry* catalog_entry(const FontCatalog& catalog, const char* file, int index);

// A pattern with the style asked for and fontconfig's substitutions applied.
FcPattern* styled_pattern(FontCatalog& catalog, FcPattern* pattern, bool bold, bool italic);
