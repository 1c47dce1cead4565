// Bytes each engine moves past a cache per output byte, computed from the
// sizes of the passes it makes (this machine's perf has no cache counters):
// a pass over a buffer larger than the cache moves all its bytes once, a pass
// over one that fits moves none, and the output is always written once.
// Glyph blending over a bitmap already out of the cache is not counted, so
// figures above 1 are lower bounds.
#pragma once

#include <cstdint>

#include <string>

struct PassSizes {
    std::int32_t width;
    std::int32_t height;
};

// glyphkiln: the background fill, the drawing and the conversion of each band
// bitmap its plan draws into, over the share of its rows the drawing holds
// (natively the rows glyphs reach; 1 where the whole bitmap is filled).
double glyphkiln_traffic(PassSizes output, std::int64_t cache_bytes, double held_rows = 1);

// Of the rows of the bitmap that text drawn with the native layer, as
// glyphkiln draws it, the share the drawing holds: those its glyphs reach.
// UTF-16 text, face and cell height as glyphkiln is given them; -1 when it
// cannot be drawn.
double held_row_share(const std::wstring& text, const std::wstring& face, int height);

// The FreeType baseline: a byte of coverage per pixel, zeroed, blitted and
// read back, then the output.
double baseline_traffic(PassSizes output, std::int64_t cache_bytes);

// The size of the first processor's cache of this level, as the kernel
// reports it; 0 when it does not.
std::int64_t cache_bytes(int level);
