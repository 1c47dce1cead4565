// A glyph of a size that is kept: from the thread's memo, else the process's
// store, else rendered and stored for every thread.
#pragma once

#include "platform/glyphs/ft_cache.h"
#include "platform/glyphs/glyph_store.h"

// render(GlyphImage*) fills in a fresh render, its buffer valid until it is
// stored (copied). The image stays valid until the thread's next call here.
template <class Render>
bool kept_image(const StoredGlyphKey& key, GlyphImage* image, Render&& render)
{
    FtCache* cache = ft_cache();
    if (!cache)
        return false;
    if (const GlyphImage* kept = find_memo_image(cache->memo, key)) {
        *image = *kept;
        return true;
    }
    StoredGlyph* stored = find_stored_glyph(key);
    if (!stored) {
        GlyphImage fresh{};
        if (!render(&fresh))
            return false;
        stored = store_glyph(make_stored_glyph(key, fresh));
        if (!stored)
            return false;
    }
    *image = keep_memo_image(cache->memo, stored);
    return true;
}
