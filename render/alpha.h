// Coverage without asking the font system: text drawn in its own colour over a
// contrasting background, alpha read back from the most distinct channel.
#pragma once

#include "render/vector_unit.h"

#include <cstdint>
#include <limits>

// The memory rows first <= row < last of a drawn bitmap that hold pixels;
// the others hold the background.
struct DrawnRows {
    std::int32_t first;
    std::int32_t last;
};

constexpr DrawnRows EVERY_ROW{0, std::numeric_limits<std::int32_t>::max()};

struct Background {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

struct SampledChannel {
    int channel;          // byte position in a BGRA pixel: 0 blue, 1 green, 2 red
    int text_value;
    int background_value;
};

// color is 0x00RRGGBB; bits 24..31 are ignored everywhere.
Background contrast_background(std::uint32_t color);

// The pixel written before drawing, as a little-endian 32-bit value.
std::uint32_t background_fill_value(Background background);

SampledChannel choose_sampled_channel(std::uint32_t color, Background background);

// Inputs are channel values 0..255. Gives 0..255; 0 when text_value equals
// background_value or the sample lies on the far side of the background.
int extract_alpha(int sample, int text_value, int background_value);

// Fills width * height pixels with the background fill value; nothing when
// width or height is below 1.
void fill_background(std::uint32_t* bitmap, std::int32_t width, std::int32_t height,
                     std::uint32_t fill);

// The same with the given vector unit, which must be available on this CPU.
void fill_background_using(VectorUnit unit, std::uint32_t* bitmap, std::int32_t width,
                           std::int32_t height, std::uint32_t fill);

// bitmap: bottom-up BGRx rows as drawn; output: top-down BGRA rows, the text
// colour in every pixel, straight alpha. sampled.channel must be 0, 1 or 2.
// Nothing is read or written when width or height is below 1.
void write_output_pixels(const std::uint8_t* bitmap, std::int32_t width,
                         std::int32_t height, std::uint32_t color,
                         SampledChannel sampled, std::uint8_t* output);

// The same with the given vector unit, which must be available on this CPU.
void write_output_pixels_using(VectorUnit unit, const std::uint8_t* bitmap, std::int32_t width,
                               std::int32_t height, std::uint32_t color,
                               SampledChannel sampled, std::uint8_t* output);

// The same for a band of the picture: the first columns of a bitmap whose
// rows are bitmap_width pixels long go to output rows output_width pixels
// apart, output pointing at the band's first column. Nothing else of output
// is written. Rows outside drawn are not read: their output is the
// background's.
void write_output_columns(const std::uint8_t* bitmap, std::int32_t bitmap_width,
                          std::int32_t columns, std::int32_t height, std::uint32_t color,
                          SampledChannel sampled, std::uint8_t* output,
                          std::int32_t output_width, DrawnRows drawn = EVERY_ROW);

// The same with the given vector unit, which must be available on this CPU.
void write_output_columns_using(VectorUnit unit, const std::uint8_t* bitmap,
                                std::int32_t bitmap_width, std::int32_t columns,
                                std::int32_t height, std::uint32_t color, SampledChannel sampled,
                                std::uint8_t* output, std::int32_t output_width,
                                DrawnRows drawn);

// write_output_columns from a sample plane: one byte per pixel, the sampled
// channel's, rows plane_width bytes apart, top-down (drawn counts its memory
// rows from the top). A plane as wide as the output converts as one row.
void write_output_plane_columns(const std::uint8_t* plane, std::int32_t plane_width,
                                std::int32_t columns, std::int32_t height, std::uint32_t color,
                                SampledChannel sampled, std::uint8_t* output,
                                std::int32_t output_width, DrawnRows drawn);

// The same with the given vector unit, which must be available.
void write_output_plane_columns_using(VectorUnit unit, const std::uint8_t* plane,
                                      std::int32_t plane_width, std::int32_t columns,
                                      std::int32_t height, std::uint32_t color,
                                      SampledChannel sampled, std::uint8_t* output,
                                      std::int32_t output_width, DrawnRows drawn);
