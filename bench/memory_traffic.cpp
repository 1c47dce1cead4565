#include "bench/memory_traffic.h"

#include "platform/platform.h"
#include "render/band_plan.h"

#include <fstream>
#include <string>

namespace {

// Bytes a pass over a buffer of this size moves.
double pass_bytes(double bytes, std::int64_t cache_bytes)
{
    return bytes > static_cast<double>(cache_bytes) ? bytes : 0.0;
}

double output_bytes(PassSizes output)
{
    return static_cast<double>(output.width) * output.height * 4;
}

} // namespace

double glyphkiln_traffic(PassSizes output, std::int64_t cache_bytes, double held_rows)
{
    const BandPlan plan = plan_bands_by_size(output.width, output.height);
    const double band = static_cast<double>(band_bytes(plan, output.height)) * held_rows;
    // Fill writes each band bitmap, the conversion reads it and writes the output.
    const double moved =
        plan.count * 2 * pass_bytes(band, cache_bytes) + output_bytes(output);
    return moved / output_bytes(output);
}

double baseline_traffic(PassSizes output, std::int64_t cache_bytes)
{
    const double coverage = static_cast<double>(output.width) * output.height;
    const double moved = 2 * pass_bytes(coverage, cache_bytes) + output_bytes(output);
    return moved / output_bytes(output);
}

std::int64_t cache_bytes(int level)
{
    // The C library's own answer can be far off in a virtual machine.
    for (int index = 0; index < 8; ++index) {
        const std::string folder =
            "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        std::ifstream level_file(folder + "level");
        std::ifstream type_file(folder + "type");
        std::ifstream size_file(folder + "size");
        int found_level = 0;
        std::string type;
        std::int64_t kib = 0;
        char unit = 0;
        if (!(level_file >> found_level) || !(type_file >> type) || !(size_file >> kib >> unit))
            break;
        if (found_level == level && type != "Instruction" && unit == 'K')
            return kib * 1024;
    }
    return 0;
}

double held_row_share(const std::wstring& text, const std::wstring& face, int height)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HFONT font = CreateFontW(height, 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
    HGDIOBJ old_font = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SIZE size{0, 0};
    double share = -1;
    if (GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), 0, nullptr,
                              nullptr, &size) &&
        size.cx > 0 && size.cy > 0) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, size.cy, 1, 32, BI_RGB, 0, 0, 0, 0,
                          0};
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
        int first = 0;
        int last = 0;
        if (bitmap && platform_fill_bitmap(dc, 0xFF000000) &&
            ExtTextOutW(dc, 0, 0, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()),
                        nullptr) &&
            platform_drawn_rows(dc, &first, &last))
            share = static_cast<double>(last - first) / size.cy;
        SelectObject(dc, old_bitmap);
        DeleteObject(bitmap);
    }
    SelectObject(dc, old_font);
    DeleteObject(font);
    DeleteDC(dc);
    return share;
}
