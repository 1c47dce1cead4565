#include "render/alpha.h"

#include "render/alpha_rows.h"
#include "render/pixel_fill.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Pixels are assembled as 32-bit values and stored in memory order B, G, R, A.
#if defined(__BYTE_ORDER__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel values assume little-endian");
#endif

namespace {

constexpr std::uint32_t COLOR_MASK = 0x00FFFFFF;

std::uint8_t red_of(std::uint32_t color) { return static_cast<std::uint8_t>(color >> 16); }
std::uint8_t green_of(std::uint32_t color) { return static_cast<std::uint8_t>(color >> 8); }
std::uint8_t blue_of(std::uint32_t color) { return static_cast<std::uint8_t>(color); }

std::uint8_t contrast(std::uint8_t value) { return value < 128 ? 255 : 0; }

} // namespace

Background contrast_background(std::uint32_t color)
{
    return Background{contrast(red_of(color)), contrast(green_of(color)),
                      contrast(blue_of(color))};
}

std::uint32_t background_fill_value(Background background)
{
    return 0xFF000000u | static_cast<std::uint32_t>(background.red) << 16 |
           static_cast<std::uint32_t>(background.green) << 8 | background.blue;
}

SampledChannel choose_sampled_channel(std::uint32_t color, Background background)
{
    const SampledChannel red{2, red_of(color), background.red};
    const SampledChannel green{1, green_of(color), background.green};
    const SampledChannel blue{0, blue_of(color), background.blue};
    const int d_red = std::abs(red.background_value - red.text_value);
    const int d_green = std::abs(green.background_value - green.text_value);
    const int d_blue = std::abs(blue.background_value - blue.text_value);
    // Largest difference wins; ties go red, then green, then blue.
    if (d_red >= d_green)
        return d_red >= d_blue ? red : blue;
    return d_green >= d_blue ? green : blue;
}

int extract_alpha(int sample, int text_value, int background_value)
{
    const int range = text_value - background_value;
    if (range == 0)
        return 0;
    // Factor 256: a sample at the text value reaches 256 and clamps to 255.
    const int alpha = (sample - background_value) * 256 / range;
    return alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
}

void fill_background(std::uint32_t* bitmap, std::int32_t width, std::int32_t height,
                     std::uint32_t fill)
{
    fill_background_using(best_vector_unit(), bitmap, width, height, fill);
}

void fill_background_using(VectorUnit unit, std::uint32_t* bitmap, std::int32_t width,
                           std::int32_t height, std::uint32_t fill)
{
    if (width < 1 || height < 1)
        return;
    pixel_fill(unit)(bitmap, static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                     fill);
}

namespace {

Reciprocal reciprocal_for(SampledChannel sampled)
{
    Reciprocal reciprocal{};
    reciprocal.flip = sampled.background_value == 0 ? 0 : 255;
    reciprocal.range = static_cast<std::uint32_t>(sampled.background_value == 0
                                                      ? sampled.text_value
                                                      : 255 - sampled.text_value);
    if (reciprocal.range != 0)
        reciprocal.magic = ((std::uint32_t{1} << 24) + reciprocal.range - 1) / reciprocal.range;
    return reciprocal;
}

// Rows of source_row_bytes and target_row_bytes, of which columns pixels
// are converted; of the source's memory rows, the drawn ones hold pixels.
struct RowSpan {
    std::size_t columns;
    std::size_t rows;
    std::size_t source_row_bytes;
    std::size_t target_row_bytes;
    DrawnRows drawn;
    // The source holds the sampled byte alone, rows top-down (a sample
    // plane); else 32-bit pixels, rows bottom-up as a DIB's.
    bool plane = false;
};

// The output rows r0 <= r < r1 whose source rows hold pixels.
struct HeldRows {
    std::size_t r0;
    std::size_t r1;
};

HeldRows held_rows(const RowSpan& span)
{
    const auto clamp = [&](std::int32_t row) {
        return row < 0 ? std::size_t{0}
                       : std::min(static_cast<std::size_t>(row), span.rows);
    };
    const std::size_t first = clamp(span.drawn.first);
    const std::size_t last = std::max(first, clamp(span.drawn.last));
    if (span.plane)
        return {first, last};
    return {span.rows - last, span.rows - first};
}

// The source's memory row of output row r.
std::size_t source_row(const RowSpan& span, std::size_t r)
{
    return span.plane ? r : span.rows - 1 - r;
}

// Output rows r0 <= r < r1 as the background, without a read: in one piece
// where the rows follow each other in memory.
void write_background_rows(PixelFill fill, const RowSpan& span, std::size_t r0, std::size_t r1,
                           std::uint32_t background, std::uint8_t* output)
{
    if (r0 >= r1)
        return;
    if (span.target_row_bytes == span.columns * 4) {
        fill(reinterpret_cast<std::uint32_t*>(output + r0 * span.target_row_bytes),
             (r1 - r0) * span.columns, background);
        return;
    }
    for (std::size_t r = r0; r < r1; ++r)
        fill(reinterpret_cast<std::uint32_t*>(output + r * span.target_row_bytes), span.columns,
             background);
}

void write_by_reciprocal(VectorUnit unit, const std::uint8_t* bitmap, const RowSpan& span,
                         std::uint32_t colour, std::size_t channel,
                         const Reciprocal& reciprocal, std::uint8_t* output)
{
    // Plain stores also for outputs larger than the cache: the script reads
    // the buffer next, and streaming stores were no faster called from Lua.
    const RowConversion conversion{channel, colour, reciprocal};
    const PixelFill fill = pixel_fill(unit);
    const HeldRows held = held_rows(span);
    // A sample of the background converts to the colour at alpha 0.
    write_background_rows(fill, span, 0, held.r0, colour, output);
    if (span.plane) {
        PlaneRows rows{bitmap + held.r0 * span.source_row_bytes, span.source_row_bytes,
                       output + held.r0 * span.target_row_bytes, span.target_row_bytes,
                       held.r1 - held.r0, span.columns};
        // Rows that follow each other in both are one long row: no block at
        // each row's end taken again in part.
        if (span.source_row_bytes == span.columns && span.target_row_bytes == span.columns * 4) {
            rows.columns *= rows.rows;
            rows.rows = 1;
        }
        if (held.r0 < held.r1)
            plane_rows_converter(unit)(rows, conversion);
    } else {
        const RowConverter convert_row = row_converter(unit);
        for (std::size_t r = held.r0; r < held.r1; ++r)
            convert_row(bitmap + source_row(span, r) * span.source_row_bytes, span.columns,
                        conversion, output + r * span.target_row_bytes);
    }
    write_background_rows(fill, span, held.r1, span.rows, colour, output);
}

// Any other pair of values: one finished pixel per possible sample.
void write_by_table(const std::uint8_t* bitmap, const RowSpan& span, std::uint32_t colour,
                    SampledChannel sampled, std::uint8_t* output)
{
    std::uint32_t pixel_for_sample[256];
    for (int sample = 0; sample < 256; ++sample) {
        const auto alpha = static_cast<std::uint32_t>(
            extract_alpha(sample, sampled.text_value, sampled.background_value));
        pixel_for_sample[sample] = colour | alpha << 24;
    }

    const std::size_t channel = span.plane ? 0 : static_cast<std::size_t>(sampled.channel);
    const std::size_t step = span.plane ? 1 : 4;
    const PixelFill fill = pixel_fill(VectorUnit::scalar);
    const HeldRows held = held_rows(span);
    const std::uint32_t background = pixel_for_sample[sampled.background_value];
    write_background_rows(fill, span, 0, held.r0, background, output);
    write_background_rows(fill, span, held.r1, span.rows, background, output);
    for (std::size_t r = held.r0; r < held.r1; ++r) {
        const std::uint8_t* source =
            bitmap + source_row(span, r) * span.source_row_bytes + channel;
        std::uint8_t* target = output + r * span.target_row_bytes;
        for (std::size_t x = 0; x < span.columns; ++x) {
            const std::uint32_t pixel = pixel_for_sample[source[x * step]];
            std::memcpy(target + x * 4, &pixel, 4);
        }
    }
}

void write_span(VectorUnit unit, const std::uint8_t* bitmap, const RowSpan& span,
                std::uint32_t color, SampledChannel sampled, std::uint8_t* output)
{
    const std::uint32_t colour = color & COLOR_MASK;
    // contrast_background gives only these; other values take the general path.
    const bool contrast_pair =
        (sampled.background_value == 0 || sampled.background_value == 255) &&
        sampled.text_value >= 0 && sampled.text_value <= 255;
    if (contrast_pair)
        write_by_reciprocal(unit, bitmap, span, colour,
                            static_cast<std::size_t>(sampled.channel), reciprocal_for(sampled),
                            output);
    else
        write_by_table(bitmap, span, colour, sampled, output);
}

} // namespace

void write_output_pixels(const std::uint8_t* bitmap, std::int32_t width,
                         std::int32_t height, std::uint32_t color,
                         SampledChannel sampled, std::uint8_t* output)
{
    write_output_pixels_using(best_vector_unit(), bitmap, width, height, color, sampled,
                              output);
}

void write_output_pixels_using(VectorUnit unit, const std::uint8_t* bitmap, std::int32_t width,
                               std::int32_t height, std::uint32_t color,
                               SampledChannel sampled, std::uint8_t* output)
{
    if (width < 1 || height < 1)
        return;
    const std::size_t columns = static_cast<std::size_t>(width);
    write_span(unit, bitmap,
               {columns, static_cast<std::size_t>(height), columns * 4, columns * 4, EVERY_ROW},
               color, sampled, output);
}

void write_output_columns(const std::uint8_t* bitmap, std::int32_t bitmap_width,
                          std::int32_t columns, std::int32_t height, std::uint32_t color,
                          SampledChannel sampled, std::uint8_t* output,
                          std::int32_t output_width, DrawnRows drawn)
{
    write_output_columns_using(best_vector_unit(), bitmap, bitmap_width, columns, height, color,
                               sampled, output, output_width, drawn);
}

void write_output_columns_using(VectorUnit unit, const std::uint8_t* bitmap,
                                std::int32_t bitmap_width, std::int32_t columns,
                                std::int32_t height, std::uint32_t color, SampledChannel sampled,
                                std::uint8_t* output, std::int32_t output_width, DrawnRows drawn)
{
    if (columns < 1 || height < 1)
        return;
    const RowSpan span{static_cast<std::size_t>(columns), static_cast<std::size_t>(height),
                       static_cast<std::size_t>(bitmap_width) * 4,
                       static_cast<std::size_t>(output_width) * 4, drawn};
    write_span(unit, bitmap, span, color, sampled, output);
}

void write_output_plane_columns(const std::uint8_t* plane, std::int32_t plane_width,
                                std::int32_t columns, std::int32_t height, std::uint32_t color,
                                SampledChannel sampled, std::uint8_t* output,
                                std::int32_t output_width, DrawnRows drawn)
{
    write_output_plane_columns_using(best_vector_unit(), plane, plane_width, columns, height,
                                     color, sampled, output, output_width, drawn);
}

void write_output_plane_columns_using(VectorUnit unit, const std::uint8_t* plane,
                                      std::int32_t plane_width, std::int32_t columns,
                                      std::int32_t height, std::uint32_t color,
                                      SampledChannel sampled, std::uint8_t* output,
                                      std::int32_t output_width, DrawnRows drawn)
{
    if (columns < 1 || height < 1)
        return;
    const RowSpan span{static_cast<std::size_t>(columns), static_cast<std::size_t>(height),
                       static_cast<std::size_t>(plane_width),
                       static_cast<std::size_t>(output_width) * 4, drawn, true};
    write_span(unit, plane, span, color, sampled, output);
}
