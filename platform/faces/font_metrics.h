// Pixel size, cell and line positions of a font from its face's tables, as
// Windows derives them from the requested height.
#pragma once

#include "platform/base/base.h"
#include "platform/faces/face_source.h"

#include <cstdint>

// Sizes above this become one pixel, as on Windows.
constexpr std::int64_t PPEM_MAX = 65535;

// height 0 means 16; > 0 is the cell height, < 0 the character height.
int pixel_size_for_height(const FaceTables& tables, int height);

// A font-unit value in pixels at ppem, rounded half away from zero.
int scale_font_units(const FaceTables& tables, int ppem, int value);

struct CellMetrics {
    int ascent;
    int descent;
};

CellMetrics cell_metrics(const FaceTables& tables, int ppem);

LineRows strike_out_rows(const FaceTables& tables, int ppem, int ascent);
LineRows underline_rows(const FaceTables& tables, int ppem, int ascent);

// The advance of every full-width glyph of a fixed-pitch face.
int full_width_advance(const FaceTables& tables, int ppem);
