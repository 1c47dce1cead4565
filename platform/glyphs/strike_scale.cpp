// A box filter: each target pixel takes the mean coverage of the part of the
// strike it covers, horizontally and then vertically.
#include "platform/glyphs/strike_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

int coverage_at(const StrikeBitmap& s, int x, int y)
{
    const std::uint8_t* row = s.buffer + static_cast<std::ptrdiff_t>(y) * s.pitch;
    switch (s.format) {
    case StrikeFormat::mono:
        return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    case StrikeFormat::grey:
        return row[x];
    case StrikeFormat::bgra:
        return row[x * 4 + 3];
    }
    return 0;
}

// Overlap of the source pixel [first + i, +1) scaled, with target pixel [t, t + 1).
double overlap(int source, double scale, int target)
{
    const double a = std::max(source * scale, static_cast<double>(target));
    const double b = std::min((source + 1) * scale, static_cast<double>(target + 1));
    return b > a ? b - a : 0.0;
}

struct Span {
    int first;
    int last; // exclusive
};

// The source pixels (offset by origin) that overlap target pixel t.
Span sources_of(int t, double scale, int origin, int count)
{
    int first = static_cast<int>(std::floor(t / scale)) - origin - 1;
    int last = static_cast<int>(std::ceil((t + 1) / scale)) - origin + 1;
    return {std::max(first, 0), std::min(last, count)};
}

} // namespace

ScaledBox scaled_box(const StrikeBitmap& s, double scale)
{
    return {static_cast<int>(std::floor(s.left * scale)),
            static_cast<int>(std::floor(-s.top * scale)),
            static_cast<int>(std::ceil((s.left + s.width) * scale)),
            static_cast<int>(std::ceil((-s.top + s.rows) * scale))};
}

void scale_strike(const StrikeBitmap& s, double scale, const ScaledBox& box, std::uint8_t* out)
{
    const int width = box.x1 - box.x0;
    const int rows = box.y1 - box.y0;
    if (width <= 0 || rows <= 0)
        return;
    // Horizontal pass: every strike row resampled onto the box's columns.
    std::vector<double> across(static_cast<std::size_t>(s.rows) * width, 0.0);
    for (int x = 0; x < width; ++x) {
        const int tx = box.x0 + x;
        const Span span = sources_of(tx, scale, s.left, s.width);
        for (int sx = span.first; sx < span.last; ++sx) {
            const double weight = overlap(s.left + sx, scale, tx);
            if (weight <= 0)
                continue;
            for (int sy = 0; sy < s.rows; ++sy)
                across[static_cast<std::size_t>(sy) * width + x] +=
                    weight * coverage_at(s, sx, sy);
        }
    }
    // Vertical pass into the box.
    std::vector<double> sum(static_cast<std::size_t>(width));
    for (int y = 0; y < rows; ++y) {
        const int ty = box.y0 + y;
        std::uint8_t* row = out + static_cast<std::size_t>(y) * width;
        std::fill(row, row + width, std::uint8_t{0});
        const Span span = sources_of(ty, scale, -s.top, s.rows);
        std::fill(sum.begin(), sum.end(), 0.0);
        for (int sy = span.first; sy < span.last; ++sy) {
            const double weight = overlap(-s.top + sy, scale, ty);
            if (weight <= 0)
                continue;
            const double* source = &across[static_cast<std::size_t>(sy) * width];
            for (int x = 0; x < width; ++x)
                sum[x] += weight * source[x];
        }
        for (int x = 0; x < width; ++x) {
            const long value = std::lround(sum[x]);
            row[x] = static_cast<std::uint8_t>(std::clamp(value, 0L, 255L));
        }
    }
}
