#include "render/band_bitmap.h"

#if defined(_WIN32)

HBITMAP create_band_bitmap(std::int32_t columns, std::int32_t height, SampledChannel,
                           void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = columns;
    info.bmiHeader.biHeight = height; // positive: bottom-up rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

void fill_band_bitmap(HDC, void* bits, std::int32_t columns, std::int32_t height,
                      std::uint32_t fill)
{
    fill_background(static_cast<std::uint32_t*>(bits), columns, height, fill);
}

void write_band_columns(HDC, const void* bits, std::int32_t band_columns, std::int32_t columns,
                        std::int32_t height, std::uint32_t color, SampledChannel sampled,
                        std::uint8_t* output, std::int32_t output_width)
{
    write_output_columns(static_cast<const std::uint8_t*>(bits), band_columns, columns, height,
                         color, sampled, output, output_width);
}

#else

// Where the native path parts from Windows': only the sampled channel of each
// pixel is ever read back, and the grey blend works channel by channel, so
// natively the text is drawn into a plane of that channel's bytes, a quarter
// of the 32-bit bitmap, which the platform blends exactly as it blends that
// byte of the DIB. Same output bytes, a quarter of the memory filled, blended
// and read.
HBITMAP create_band_bitmap(std::int32_t columns, std::int32_t height, SampledChannel sampled,
                           void** bits)
{
    return platform_create_sample_plane(columns, height, sampled.channel, bits);
}

void fill_band_bitmap(HDC dc, void*, std::int32_t, std::int32_t, std::uint32_t fill)
{
    // A plane is always filled lazily: it has bits and is selected.
    platform_fill_bitmap(dc, fill);
}

void write_band_columns(HDC dc, const void* bits, std::int32_t band_columns,
                        std::int32_t columns, std::int32_t height, std::uint32_t color,
                        SampledChannel sampled, std::uint8_t* output, std::int32_t output_width)
{
    int first = 0;
    int last = 0;
    const DrawnRows drawn =
        platform_drawn_rows(dc, &first, &last) ? DrawnRows{first, last} : EVERY_ROW;
    write_output_plane_columns(static_cast<const std::uint8_t*>(bits), band_columns, columns,
                               height, color, sampled, output, output_width, drawn);
}

#endif
