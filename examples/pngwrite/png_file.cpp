#include "png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace {

// libpng frees its state itself after a write; this covers every other exit.
struct PngImage {
    png_image image;
    PngImage()
    {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

} // namespace

PngWriteResult write_png_file(const char* path, PngLayout layout, std::int32_t width,
                              std::int32_t height, const unsigned char* pixels)
{
    PngWriteResult result{};
    PngImage png;
    png.image.width = static_cast<png_uint_32>(width);
    png.image.height = static_cast<png_uint_32>(height);
    // 8-bit formats are sRGB with straight (not premultiplied) alpha, as the
    // module's buffers are.
    png.image.format = layout == PngLayout::bgra ? PNG_FORMAT_BGRA : PNG_FORMAT_RGB;
    // Row stride 0: width * channels, top row first.
    result.ok = png_image_write_to_file(&png.image, path, 0, pixels, 0, nullptr) != 0;
    if (!result.ok)
        std::snprintf(result.message, sizeof result.message, "%s",
                      png.image.message[0] ? png.image.message : "PNG write failed");
    return result;
}
