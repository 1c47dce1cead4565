#include "bench/pixel_image.h"

bool has_coverage(const std::uint8_t* pixels, int width, int height, std::size_t pitch)
{
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < width; ++x)
            if (row[static_cast<std::size_t>(x) * 4 + 3] != 0)
                return true;
    }
    return false;
}
