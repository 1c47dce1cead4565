#include "render/drawn_rows.h"

#include "render/alpha.h"

void fill_drawn_bitmap(HDC dc, std::uint32_t* bits, std::int32_t width, std::int32_t height,
                       std::uint32_t fill)
{
#if defined(_WIN32)
    (void)dc;
#else
    if (platform_fill_bitmap(dc, fill))
        return;
#endif
    fill_background(bits, width, height, fill);
}

DrawnRows drawn_rows(HDC dc)
{
#if !defined(_WIN32)
    int first = 0;
    int last = 0;
    if (platform_drawn_rows(dc, &first, &last))
        return {first, last};
#else
    (void)dc;
#endif
    return EVERY_ROW;
}
