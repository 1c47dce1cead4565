// A glyph's coverage bitmap and advance at a pixel size, from whichever
// source serves it: FreeType's caches for plain glyphs, the store of our own
// renders for synthetic styles and bitmap strikes, or a render of the visible
// part alone for sizes too large to cache.
#pragma once

#include "platform/faces/faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <cstdint>
#include <vector>

// Sizes above this are not cached: a glyph bitmap could be gigabytes.
constexpr int CACHED_PPEM_MAX = 512;
// FTC_SBit holds 8-bit metrics: larger sizes go to the image cache.
constexpr int SBIT_PPEM_MAX = 100;

enum class GlyphMode : unsigned char { grey, mono };

// A glyph's pixels blended over one plain pixel value in one text colour,
// kept with a glyph image that is drawn again and again (blit.cpp makes it).
struct BlendedGlyph {
    bool ready = false;
    std::uint32_t value = 0;
    int text[3] = {};
    std::vector<std::uint32_t> pixels; // width * rows
};

struct GlyphImage {
    // Null when there is nothing to draw.
    const std::uint8_t* buffer;
    int pitch;
    int width;
    int rows;
    // FreeType's bitmap_left and bitmap_top: from the pen, x right, y up.
    int left;
    int top;
    // One bit per pixel instead of one coverage byte.
    bool mono;
    // This load's hinted advance in pixels, before the font's own rules.
    int advance;
    // Room for the blended pixels where the image is kept (small bitmaps in
    // the memo); null elsewhere.
    BlendedGlyph* blended = nullptr;
};

// Keeps a cache node alive while its image is in use.
struct GlyphHold {
    FTC_Node node = nullptr;
    FTC_Manager manager = nullptr;
    GlyphHold() = default;
    GlyphHold(const GlyphHold&) = delete;
    GlyphHold& operator=(const GlyphHold&) = delete;
    ~GlyphHold() { release(); }
    void release()
    {
        if (node)
            FTC_Node_Unref(node, manager);
        node = nullptr;
    }
};

// Pixels that can be seen, relative to the glyph's origin, y downwards.
struct GlyphArea {
    int x0;
    int y0;
    int x1;
    int y1;
};

// With area null, only the advance is sure to be filled in (uncached sizes
// are then not rendered). scratch holds an uncached render. The image stays
// valid while hold lives and until the next call, not beyond.
bool glyph_image(const FaceChoice& face, FT_UInt glyph, int ppem, GlyphMode mode,
                 const GlyphArea* area, GlyphImage* image, GlyphHold* hold,
                 std::vector<std::uint8_t>* scratch);

// Monochrome where the face's gasp table asks for it at this size; synthetic
// bold and bitmap strikes are always grey.
GlyphMode glyph_mode(const FaceChoice& face, int ppem);
