// A glyph's coverage bitmap and advance at a pixel size, from whichever
// source serves it: the process's store of rendered glyphs (FreeType's plain
// renders and our own), or a render of the visible part alone for sizes too
// large to keep.
#pragma once

#include "platform/faces/faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <cstdint>
#include <vector>

// Sizes above this are not cached: a glyph bitmap could be gigabytes.
constexpr int CACHED_PPEM_MAX = 512;

enum class GlyphMode : unsigned char { grey, mono };

// A glyph's pixels blended over one plain pixel value in one text colour,
// kept with a glyph image that is drawn again and again (blit.cpp makes it).
struct BlendedGlyph {
    bool ready = false;
    std::uint32_t value = 0;
    int text[3] = {};
    std::vector<std::uint32_t> pixels; // width * rows
    // -1: pixels are 32-bit pixels; 0..2: the vector's bytes are that byte of
    // each, one per pixel, for a sample plane.
    int channel = -1;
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
    // Room for the blended pixels where the image is kept (in the thread's
    // memo); null elsewhere.
    BlendedGlyph* blended = nullptr;
};

// Whether a kept image keeps its pixels blended: grey, at least a block of 8
// wide, up to a 64 px square (the characters a script draws one per call at
// the sizes it animates them): at most 16 KiB each.
constexpr std::int64_t BLENDED_PIXELS_MAX = 4096;
inline bool blends_kept_pixels(const GlyphImage& image)
{
    return !image.mono && image.width >= 8 &&
           std::int64_t{image.width} * image.rows <= BLENDED_PIXELS_MAX;
}

// Pixels that can be seen, relative to the glyph's origin, y downwards.
struct GlyphArea {
    int x0;
    int y0;
    int x1;
    int y1;
};

// With area null, only the advance is sure to be filled in (uncached sizes
// are then not rendered). scratch holds an uncached render. The image stays
// valid until the thread's next call for an image, not beyond.
bool glyph_image(const FaceChoice& face, FT_UInt glyph, int ppem, GlyphMode mode,
                 const GlyphArea* area, GlyphImage* image, std::vector<std::uint8_t>* scratch);

// Monochrome where the face's gasp table asks for it at this size; synthetic
// bold and bitmap strikes are always grey.
GlyphMode glyph_mode(const FaceChoice& face, int ppem);
