// Scales a bitmap strike glyph (colour emoji and other bitmap-only fonts) to
// the run's pixel size, keeping only its coverage: the alpha of a colour
// bitmap, the value of a grey one, the bits of a monochrome one.
#pragma once

#include <cstdint>

enum class StrikeFormat : unsigned char { mono, grey, bgra };

struct StrikeBitmap {
    const std::uint8_t* buffer;
    int pitch;
    int width;
    int rows;
    // bitmap_left and bitmap_top at the strike's size.
    int left;
    int top;
    StrikeFormat format;
};

// A box of target pixels relative to the glyph origin, y downwards.
struct ScaledBox {
    int x0;
    int y0;
    int x1;
    int y1;
};

// The target pixels the scaled glyph touches.
ScaledBox scaled_box(const StrikeBitmap& strike, double scale);

// Area-weighted coverage of every pixel of box (any part of the plane) into
// out, (x1 - x0) bytes a row.
void scale_strike(const StrikeBitmap& strike, double scale, const ScaledBox& box,
                  std::uint8_t* out);
