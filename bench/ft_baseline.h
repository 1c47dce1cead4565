// The least a FreeType program has to do for the same picture: cached glyph
// bitmaps placed by their hinted advances into a coverage row, then one 32-bit
// store per output pixel of straight-alpha BGRA with the colour in every pixel.
#pragma once

#include "bench/font_files.h"

#include <cstdint>
#include <memory>
#include <string>

struct FtBaseline;

struct FtBaselineDeleter {
    void operator()(FtBaseline* baseline) const;
};
using FtBaselinePtr = std::unique_ptr<FtBaseline, FtBaselineDeleter>;

struct BaselineImage {
    std::unique_ptr<std::uint32_t[]> pixels;
    int width;
    int height;
};

// Throws std::runtime_error when FreeType or its caches cannot be set up.
FtBaselinePtr ft_baseline_new();

struct BaselineLayout {
    int width;  // 0 when nothing can be drawn
    int height;
    int ascent;
};

// The run measured, its glyph indexes kept in baseline for ft_baseline_render.
BaselineLayout ft_baseline_layout(FtBaseline& baseline, const FontFile& font, int ppem,
                                  const std::u32string& text);

// The run last measured drawn into out, layout.width * layout.height pixels;
// false when a glyph cannot be looked up. Asks nothing of Lua, so that a
// caller's Lua buffer can be allocated before it.
bool ft_baseline_render(FtBaseline& baseline, const FontFile& font, int ppem,
                        const BaselineLayout& layout, std::uint32_t color, std::uint32_t* out);

// The font's address is its face ID in the caches: it must outlive the
// baseline. color is 0x00RRGGBB. An empty image (width 0) when nothing can be
// drawn.
BaselineImage ft_baseline_draw(FtBaseline& baseline, const FontFile& font, int ppem,
                               const std::u32string& text, std::uint32_t color);
