#include "tests/platform/canvas.h"

#include "platform/pixels/blend.h"
#include "tests/support/dib_header.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

HFONT create_font(const FontSpec& spec)
{
    return CreateFontW(spec.height, 0, 0, 0, spec.weight, spec.italic, spec.underline,
                       spec.strike_out, DEFAULT_CHARSET, 0, 0, 0, 0, spec.face);
}

Canvas::Canvas(const FontSpec& spec, int width, int height, std::uint32_t fill_value)
    : width_(width), rows_(height < 0 ? -height : height), top_down_(height < 0)
{
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    font_ = create_font(spec);
    const BITMAPINFO info = dib_header(width, height);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<std::uint32_t*>(bits);
    if (!ok())
        return;
    old_font_ = SelectObject(dc_, font_);
    old_bitmap_ = SelectObject(dc_, bitmap_);
    SetBkMode(dc_, TRANSPARENT);
    fill(fill_value);
}

Canvas::~Canvas()
{
    if (old_bitmap_)
        SelectObject(dc_, old_bitmap_);
    if (old_font_)
        SelectObject(dc_, old_font_);
    if (bitmap_)
        DeleteObject(bitmap_);
    if (font_)
        DeleteObject(font_);
    if (dc_)
        DeleteDC(dc_);
}

BOOL Canvas::draw(const std::wstring& text, int x, int y, const INT* advances, COLORREF color)
{
    SetTextColor(dc_, color);
    return ExtTextOutW(dc_, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()),
                       advances);
}

std::vector<INT> Canvas::measure(const std::wstring& text, SIZE* size)
{
    std::vector<INT> extents(text.size());
    SIZE s{-1, -1};
    GetTextExtentExPointW(dc_, text.c_str(), static_cast<int>(text.size()), 0, nullptr,
                          extents.data(), &s);
    if (size)
        *size = s;
    return extents;
}

std::uint32_t Canvas::pixel(int x, int y) const
{
    const int row = top_down_ ? y : rows_ - 1 - y;
    return bits_[static_cast<std::size_t>(row) * width_ + x];
}

void Canvas::set_pixel(int x, int y, std::uint32_t value)
{
    const int row = top_down_ ? y : rows_ - 1 - y;
    bits_[static_cast<std::size_t>(row) * width_ + x] = value;
}

void Canvas::fill(std::uint32_t value)
{
    for (std::size_t i = 0; i < static_cast<std::size_t>(width_) * rows_; ++i)
        bits_[i] = value;
}

int Canvas::count_not(std::uint32_t value, int x0, int y0, int x1, int y1) const
{
    int count = 0;
    for (int y = y0 < 0 ? 0 : y0; y < y1 && y < rows_; ++y)
        for (int x = x0 < 0 ? 0 : x0; x < x1 && x < width_; ++x)
            count += pixel(x, y) != value;
    return count;
}

ReferenceGlyph reference_glyph(const FaceSource& source, int ppem, std::uint32_t code_point,
                               bool mono)
{
    ReferenceGlyph g{};
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library))
        return g;
    if (!FT_New_Face(library, source.path.c_str(), source.index, &face) &&
        !FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) &&
        !FT_Load_Glyph(face, FT_Get_Char_Index(face, code_point),
                       mono ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT)) {
        const FT_Pos advance = face->glyph->advance.x;
        g.advance = static_cast<int>(mono ? (advance + 32) >> 6 : advance >> 6);
        if (!FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL)) {
            const FT_Bitmap& b = face->glyph->bitmap;
            g.left = face->glyph->bitmap_left;
            g.top = face->glyph->bitmap_top;
            g.width = static_cast<int>(b.width);
            g.rows = static_cast<int>(b.rows);
            for (int y = 0; y < g.rows; ++y)
                for (int x = 0; x < g.width; ++x)
                    g.coverage.push_back(
                        mono ? ((b.buffer[y * b.pitch + (x >> 3)] & (0x80 >> (x & 7))) ? 255 : 0)
                             : b.buffer[y * b.pitch + x]);
        }
    }
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return g;
}

std::wstring utf16(std::uint32_t c)
{
    std::wstring s;
    if (c >= 0x10000) {
        s += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        s += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        s += static_cast<wchar_t>(c);
    }
    return s;
}

void expect_glyph_drawn(const Canvas& canvas, const ReferenceGlyph& glyph, int pen, int cell_top,
                        std::uint32_t background, COLORREF color)
{
    const FontRecord& font = canvas.font();
    const int gx = pen + glyph.left;
    const int gy = cell_top + font.ascent - glyph.top;
    const int bgr[3] = {static_cast<int>((color >> 16) & 0xFF),
                        static_cast<int>((color >> 8) & 0xFF), static_cast<int>(color & 0xFF)};
    int mismatches = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            std::uint32_t expected = background;
            const int u = x - gx;
            const int v = y - gy;
            const bool in_cell = y >= cell_top && y < cell_top + font.ascent + font.descent;
            if (in_cell && u >= 0 && v >= 0 && u < glyph.width && v < glyph.rows) {
                const int level = coverage_level(glyph.coverage[v * glyph.width + u]);
                if (level >= 2) {
                    expected = 0;
                    for (int c = 0; c < 3; ++c)
                        expected |= static_cast<std::uint32_t>(blend_channel(
                                        level, (background >> (8 * c)) & 0xFF, bgr[c]))
                                    << (8 * c);
                }
            }
            if (canvas.pixel(x, y) != expected && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex
                              << canvas.pixel(x, y) << " expected " << expected;
        }
    EXPECT_EQ(mismatches, 0);
}
