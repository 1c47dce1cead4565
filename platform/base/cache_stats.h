// Counters of the expensive work behind the caches, so that tests can prove
// a repeated call is served from them.
#pragma once

struct CacheStats {
    // Font files opened by the face cache.
    long face_opens;
    // fontconfig list, match and sort queries.
    long fontconfig_queries;
    // Blocks FreeType allocated or reallocated (rendering, cache insertions).
    long freetype_allocations;
    // Glyphs rendered outside FreeType's caches (synthetic styles, strikes).
    long own_renders;
};

// Zero-initialised; counts the calling thread's work since it started.
extern thread_local CacheStats cache_stats;
