#include "bench/ft_baseline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

// FTC_SBitCache keeps advances and bearings in signed bytes: above this size
// glyphs would be rendered again on every lookup, so the image cache serves.
constexpr int SBIT_PPEM_MAX = 100;
// Room for every face, size and glyph of the workloads: the default 200 kB
// would hold only a dozen glyphs at 200 px and render the rest on every call.
constexpr FT_UInt MAX_FACES = 4;
constexpr FT_UInt MAX_SIZES = 16;
constexpr FT_ULong MAX_BYTES = 32ul * 1024 * 1024;

struct FtBaseline {
    FT_MemoryRec_ memory;
    FT_Library library;
    FTC_Manager manager;
    FTC_CMapCache cmaps;
    FTC_SBitCache sbits;
    FTC_ImageCache images;
    // The glyph indexes of the run being drawn, kept from call to call.
    std::vector<FT_UInt> indices;
};

namespace {

// FTC_Manager_New reads a field it never set: blocks must come zeroed.
void* zeroed_alloc(FT_Memory, long size) { return std::calloc(1, static_cast<size_t>(size)); }
void release(FT_Memory, void* block) { std::free(block); }
void* resize(FT_Memory, long, long new_size, void* block)
{
    return std::realloc(block, static_cast<size_t>(new_size));
}

FT_Error request_face(FTC_FaceID id, FT_Library library, FT_Pointer, FT_Face* face)
{
    const auto* font = static_cast<const FontFile*>(id);
    return FT_New_Memory_Face(library, font->bytes.data(),
                              static_cast<FT_Long>(font->bytes.size()), font->index, face);
}

FTC_ImageTypeRec image_type(const FontFile& font, int ppem)
{
    const FT_Int32 load_flags =
        ppem <= SBIT_PPEM_MAX ? FT_LOAD_DEFAULT : FT_LOAD_DEFAULT | FT_LOAD_RENDER;
    return {const_cast<FontFile*>(&font), static_cast<FT_UInt>(ppem),
            static_cast<FT_UInt>(ppem), load_flags};
}

long muldiv(long a, long b, long c) { return (a * b + c / 2) / c; }

// v * ppem / upem, rounded half away from zero as FT_MulFix does.
int scaled(long v, long em_scale)
{
    const long product = v * em_scale;
    return static_cast<int>(product >= 0 ? (product + 0x8000) >> 16
                                         : -((-product + 0x8000) >> 16));
}

struct GlyphBitmap {
    const unsigned char* buffer;
    int pitch;
    int width;
    int rows;
    int left;
    int top;
    int advance;
};

bool lookup_glyph(FtBaseline& baseline, FTC_ImageTypeRec& type, FT_UInt index,
                  bool use_sbits, GlyphBitmap& out)
{
    if (use_sbits) {
        FTC_SBit sbit = nullptr;
        if (FTC_SBitCache_Lookup(baseline.sbits, &type, index, &sbit, nullptr) || !sbit)
            return false;
        out = {sbit->buffer, sbit->pitch, sbit->width, sbit->height,
               sbit->left,   sbit->top,   sbit->xadvance};
        return sbit->format == FT_PIXEL_MODE_GRAY || sbit->buffer == nullptr;
    }
    FT_Glyph glyph = nullptr;
    if (FTC_ImageCache_Lookup(baseline.images, &type, index, &glyph, nullptr) || !glyph ||
        glyph->format != FT_GLYPH_FORMAT_BITMAP)
        return false;
    const auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
    out = {bitmap->bitmap.buffer,
           bitmap->bitmap.pitch,
           static_cast<int>(bitmap->bitmap.width),
           static_cast<int>(bitmap->bitmap.rows),
           bitmap->left,
           bitmap->top,
           static_cast<int>(glyph->advance.x >> 16)};
    return bitmap->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap->bitmap.buffer == nullptr;
}

void blit_max(const GlyphBitmap& glyph, int pen_x, int ascent, std::uint8_t* coverage,
              int width, int height)
{
    const int x0 = pen_x + glyph.left;
    const int y0 = ascent - glyph.top;
    const int first_column = std::max(0, -x0);
    const int last_column = std::min(glyph.width, width - x0);
    for (int row = std::max(0, -y0); row < glyph.rows && y0 + row < height; ++row) {
        const unsigned char* source = glyph.buffer + static_cast<long>(row) * glyph.pitch;
        std::uint8_t* target = coverage + static_cast<long>(y0 + row) * width + x0;
        for (int column = first_column; column < last_column; ++column)
            target[column] = std::max(target[column], source[column]);
    }
}

} // namespace

void FtBaselineDeleter::operator()(FtBaseline* baseline) const
{
    if (baseline->manager)
        FTC_Manager_Done(baseline->manager);
    if (baseline->library)
        FT_Done_Library(baseline->library);
    delete baseline;
}

FtBaselinePtr ft_baseline_new()
{
    FtBaselinePtr baseline(new FtBaseline{});
    baseline->memory.alloc = zeroed_alloc;
    baseline->memory.free = release;
    baseline->memory.realloc = resize;
    if (FT_New_Library(&baseline->memory, &baseline->library))
        throw std::runtime_error("FreeType cannot start");
    FT_Add_Default_Modules(baseline->library);
    FT_Set_Default_Properties(baseline->library);
    if (FTC_Manager_New(baseline->library, MAX_FACES, MAX_SIZES, MAX_BYTES, request_face, nullptr,
                        &baseline->manager) ||
        FTC_CMapCache_New(baseline->manager, &baseline->cmaps) ||
        FTC_SBitCache_New(baseline->manager, &baseline->sbits) ||
        FTC_ImageCache_New(baseline->manager, &baseline->images))
        throw std::runtime_error("FreeType caches cannot start");
    return baseline;
}

BaselineLayout ft_baseline_layout(FtBaseline& baseline, const FontFile& font, int ppem,
                                  const std::u32string& text)
{
    const auto face_id = const_cast<FontFile*>(&font);
    const bool use_sbits = ppem <= SBIT_PPEM_MAX;
    FTC_ImageTypeRec type = image_type(font, ppem);

    // Measure first: a glyph looked up without a node reference may be
    // flushed by the next lookup, so drawing looks each one up again.
    baseline.indices.resize(text.size());
    long width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        baseline.indices[i] = FTC_CMapCache_Lookup(baseline.cmaps, face_id, -1, text[i]);
        GlyphBitmap glyph{};
        if (!lookup_glyph(baseline, type, baseline.indices[i], use_sbits, glyph))
            return {};
        width += glyph.advance;
    }
    const long em_scale = muldiv(ppem, 65536, font.units_per_em);
    const int ascent = scaled(font.win_ascent, em_scale);
    const int height = ascent + scaled(font.win_descent, em_scale);
    if (width < 1 || height < 1 || width > INT32_MAX / 4 / height)
        return {};
    return {static_cast<int>(width), height, ascent};
}

bool ft_baseline_render(FtBaseline& baseline, const FontFile& font, int ppem,
                        const BaselineLayout& layout, std::uint32_t color, std::uint32_t* out)
{
    const bool use_sbits = ppem <= SBIT_PPEM_MAX;
    FTC_ImageTypeRec type = image_type(font, ppem);
    const std::size_t pixel_count = static_cast<std::size_t>(layout.width) * layout.height;
    const std::unique_ptr<std::uint8_t[]> coverage(new std::uint8_t[pixel_count]());
    int pen_x = 0;
    for (const FT_UInt index : baseline.indices) {
        GlyphBitmap glyph{};
        if (!lookup_glyph(baseline, type, index, use_sbits, glyph))
            return false;
        if (glyph.buffer)
            blit_max(glyph, pen_x, layout.ascent, coverage.get(), layout.width, layout.height);
        pen_x += glyph.advance;
    }
    const std::uint32_t colour = color & 0x00FFFFFFu;
    for (std::size_t i = 0; i < pixel_count; ++i)
        out[i] = colour | static_cast<std::uint32_t>(coverage[i]) << 24;
    return true;
}

BaselineImage ft_baseline_draw(FtBaseline& baseline, const FontFile& font, int ppem,
                               const std::u32string& text, std::uint32_t color)
{
    const BaselineLayout layout = ft_baseline_layout(baseline, font, ppem, text);
    if (layout.width < 1)
        return {};
    BaselineImage image{std::unique_ptr<std::uint32_t[]>(new std::uint32_t[
                            static_cast<std::size_t>(layout.width) * layout.height]),
                        layout.width, layout.height};
    if (!ft_baseline_render(baseline, font, ppem, layout, color, image.pixels.get()))
        return {};
    return image;
}
