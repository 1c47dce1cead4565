#include "render/render_text.h"

#include "platform/platform.h"
#include "render/alpha.h"
#include "render/band_bitmap.h"
#include "render/band_plan.h"
#include "render/cluster_layout.h"
#include "render/gdi_guards.h"
#include "render/output_buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

using Scratch = std::unique_ptr<std::int32_t[]>;

COLORREF to_colorref(std::uint32_t color)
{
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// The buffer's byte count must be a 32-bit size, as on the product platform.
bool fits_output_size(std::int32_t width, std::int32_t height)
{
    const std::int64_t bytes = std::int64_t{width} * height * 4;
    return bytes >= 0 && bytes <= std::numeric_limits<std::int32_t>::max();
}

// Bands of 0 columns: as the platform chooses.
DrawResult render(lua_State* L, const wchar_t* text, const wchar_t* face,
                  const DrawParams& params, std::int32_t max_band_columns)
{
    DrawResult result{};
    if (!text || !face) {
        result.width = STATUS_NO_INPUT;
        return result;
    }

    MemoryDc memory{nullptr};
    {
        ScreenDc screen{GetDC(nullptr)};
        memory.dc = CreateCompatibleDC(screen.dc);
    }
    if (!memory.dc) {
        // Nothing to draw on: report it like a surface that could not be made.
        result.width = STATUS_BITMAP_FAILED;
        return result;
    }

    SelectedObject font{CreateFontW(params.height, 0, 0, 0, params.weight,
                                    params.italic ? 1 : 0, params.underline ? 1 : 0,
                                    params.strikeout ? 1 : 0, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                    DEFAULT_QUALITY, DEFAULT_PITCH, face)};
    if (!font.object) {
        result.width = STATUS_FONT_FAILED;
        return result;
    }
    font.select_into(memory.dc);

    const int n = static_cast<int>(std::wcslen(text));
    const bool spaced = params.spacing != 0;

    Scratch unit_advances;
    Scratch unit_spacing;
    if (spaced) {
        unit_advances.reset(new std::int32_t[n]);
        unit_spacing.reset(new std::int32_t[n]);
        build_unit_spacing(text, n, params.spacing, unit_spacing.get());
    }

    std::int32_t origin_x = 0;
    bool laid_out = true;
    {
        Scratch unit_extents{new std::int32_t[n]};
        SIZE size{0, 0};
        if (!GetTextExtentExPointW(memory.dc, text, n, 0, nullptr, unit_extents.get(),
                                   &size)) {
            // No measured size to make a bitmap of.
            result.width = STATUS_BITMAP_FAILED;
            return result;
        }
        result.width = size.cx;
        result.height = size.cy;

        if (spaced) {
            const ClusterLayout layout = layout_clusters(
                unit_extents.get(), unit_spacing.get(), n, size.cx, unit_advances.get());
            laid_out = layout.fits;
            result.width = layout.bitmap_width;
            origin_x = layout.origin_x;
        }
        result.origin_x = origin_x;
        result.reserved = 0;
    }

    // A size the output buffer cannot have is refused before the bitmap is
    // made, as the product platform refuses it.
    if (!laid_out || !fits_output_size(result.width, result.height)) {
        result.width = STATUS_BITMAP_FAILED;
        result.height = 0;
        result.origin_x = laid_out ? origin_x : 0;
        return result;
    }

    const BandPlan bands = max_band_columns > 0
                               ? plan_bands_of(memory.dc, result.width, max_band_columns)
                               : plan_bands(memory.dc, result.width, result.height);
    const std::uint32_t color = static_cast<std::uint32_t>(params.color);
    const Background background = contrast_background(color);
    const SampledChannel sampled = choose_sampled_channel(color, background);
    void* bits = nullptr;
    SelectedObject bitmap{create_band_bitmap(bands.columns, result.height, sampled, &bits)};
    if (!bitmap.object || !bits) {
        result.width = STATUS_BITMAP_FAILED;
        result.height = 0;
        return result;
    }
    bitmap.select_into(memory.dc);

    const std::size_t byte_count =
        static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height) * 4;
    const OutputBuffer output = new_output_buffer(L, byte_count);
    if (output.lua_error) {
        result.width = 0;
        result.height = 0;
        result.origin_x = 0;
        result.lua_error_pending = true;
        return result;
    }

    SetTextColor(memory.dc, to_colorref(color));
    SetBkMode(memory.dc, TRANSPARENT);
    // Each band is filled, drawn with the run moved left by the band's first
    // column and clipped by its bitmap, and converted into its columns.
    for (std::int32_t x0 = 0; x0 < result.width; x0 += bands.columns) {
        fill_band_bitmap(memory.dc, bits, bands.columns, result.height,
                         background_fill_value(background));
        // A drawing that failed is no picture to return: the memory error
        // when memory ran out in it, the module's own error otherwise.
        SetLastError(0);
        if (!ExtTextOutW(memory.dc, origin_x - x0, 0, 0, nullptr, text, static_cast<UINT>(n),
                         spaced ? unit_advances.get() : nullptr)) {
            lua_pop(L, 1);
            if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
                throw std::bad_alloc();
            throw std::runtime_error("text drawing failed");
        }
        // Windows may batch GDI drawing, and the DIB memory is read by the CPU next.
        GdiFlush();
        const std::int32_t columns = std::min(bands.columns, result.width - x0);
        write_band_columns(memory.dc, bits, bands.columns, columns, result.height, color, sampled,
                           output.bytes + static_cast<std::size_t>(x0) * 4, result.width);
    }
    return result;
}

} // namespace

DrawResult render_text(lua_State* L, const wchar_t* text, const wchar_t* face,
                       const DrawParams& params)
{
    return render(L, text, face, params, 0);
}

DrawResult render_text_in_bands(lua_State* L, const wchar_t* text, const wchar_t* face,
                                const DrawParams& params, std::int32_t max_band_columns)
{
    return render(L, text, face, params, max_band_columns < 1 ? 1 : max_band_columns);
}
