// All values come from the OS/2 and post tables scaled with FT_MulFix, not
// from FreeType's size metrics, which differ from Windows' by up to a pixel.
#include "platform/faces/font_metrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

constexpr int DEFAULT_HEIGHT = 16;
// Keeps sums of a few scaled values inside int for fonts with absurd tables
// (units per em of 1 at 65535 pixels).
constexpr FT_Long SCALED_MAX = 1 << 28;

// (a * b + c / 2) / c; the operands are non-negative here.
std::int64_t muldiv(std::int64_t a, std::int64_t b, std::int64_t c)
{
    return (a * b + c / 2) / c;
}

std::int64_t cell_units(const FaceTables& tables)
{
    std::int64_t units = std::int64_t{tables.win_ascent} + tables.win_descent;
    return units > 0 ? units : tables.units_per_em;
}

LineRows line_rows(const FaceTables& tables, int ppem, int ascent, int position, int size)
{
    const int scaled_position = scale_font_units(tables, ppem, position);
    const int scaled_size = scale_font_units(tables, ppem, size);
    return {ascent - scaled_position - scaled_size / 2, scaled_size > 1 ? scaled_size : 1};
}

} // namespace

int pixel_size_for_height(const FaceTables& tables, int height)
{
    if (height == 0)
        height = DEFAULT_HEIGHT;
    std::int64_t ppem;
    if (height > 0) {
        const std::int64_t units = cell_units(tables);
        ppem = muldiv(tables.units_per_em, height, units);
        if (ppem > 1 && muldiv(units, ppem, tables.units_per_em) > height)
            --ppem;
    } else {
        ppem = -std::int64_t{height};
    }
    if (ppem > PPEM_MAX)
        ppem = 1;
    return ppem < 1 ? 1 : static_cast<int>(ppem);
}

int scale_font_units(const FaceTables& tables, int ppem, int value)
{
    const FT_Long em_scale = static_cast<FT_Long>(muldiv(ppem, 65536, tables.units_per_em));
    const FT_Long scaled = FT_MulFix(value, em_scale);
    return static_cast<int>(scaled > SCALED_MAX ? SCALED_MAX
                            : scaled < -SCALED_MAX ? -SCALED_MAX : scaled);
}

CellMetrics cell_metrics(const FaceTables& tables, int ppem)
{
    return {scale_font_units(tables, ppem, tables.win_ascent),
            scale_font_units(tables, ppem, tables.win_descent)};
}

LineRows strike_out_rows(const FaceTables& tables, int ppem, int ascent)
{
    return line_rows(tables, ppem, ascent, tables.strike_out_position, tables.strike_out_size);
}

LineRows underline_rows(const FaceTables& tables, int ppem, int ascent)
{
    return line_rows(tables, ppem, ascent, tables.underline_position,
                     tables.underline_thickness);
}

int full_width_advance(const FaceTables& tables, int ppem)
{
    return 2 * scale_font_units(tables, ppem, tables.average_width);
}
