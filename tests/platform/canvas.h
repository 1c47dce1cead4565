// A memory context with a font and a filled 32-bit bitmap selected, released
// on every path, and independent FreeType answers to check the layer against.
#pragma once

#include "platform/platform.h"

#include "platform/faces/face_source.h"
#include "platform/base/gdi_objects.h"

#include <cstdint>
#include <string>
#include <vector>

struct FontSpec {
    const wchar_t* face;
    int height;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
};

class Canvas {
public:
    // height > 0 is bottom-up, < 0 top-down, as CreateDIBSection takes it.
    Canvas(const FontSpec& font, int width, int height, std::uint32_t fill = 0xFFFFFFFF);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool ok() const { return dc_ && font_ && bitmap_; }
    const FontRecord& font() const { return *reinterpret_cast<const FontRecord*>(font_); }
    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return rows_; }

    BOOL draw(const std::wstring& text, int x, int y, const INT* advances = nullptr,
              COLORREF color = 0x000000);
    // Extents per unit, and the size.
    std::vector<INT> measure(const std::wstring& text, SIZE* size = nullptr);

    // Row 0 is the top row, whichever way the bitmap is stored.
    std::uint32_t pixel(int x, int y) const;
    void fill(std::uint32_t value);
    void set_pixel(int x, int y, std::uint32_t value);
    // Pixels that differ from value in x0 <= x < x1, y0 <= y < y1.
    int count_not(std::uint32_t value, int x0, int y0, int x1, int y1) const;

private:
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_font_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    int width_ = 0;
    int rows_ = 0;
    bool top_down_ = false;
};

HFONT create_font(const FontSpec& spec);

// A font deleted when the guard goes, with a look into the layer's record.
struct FontGuard {
    HFONT font;
    explicit FontGuard(HFONT f) : font(f) {}
    explicit FontGuard(const FontSpec& spec) : font(create_font(spec)) {}
    ~FontGuard()
    {
        if (font)
            DeleteObject(font);
    }
    FontGuard(const FontGuard&) = delete;
    FontGuard& operator=(const FontGuard&) = delete;
    const FontRecord& record() const { return *reinterpret_cast<const FontRecord*>(font); }
    // The chosen face's file name, without its folder.
    std::string file() const
    {
        const std::string& path = record().face->source->path;
        return path.substr(path.rfind('/') + 1);
    }
};

// FreeType on its own, without the layer's caches.
struct ReferenceGlyph {
    int advance;     // hinted advance.x >> 6 (rounded when monochrome)
    int left;
    int top;
    int width;
    int rows;
    std::vector<std::uint8_t> coverage; // width * rows, 8-bit grey (0 or 255 when mono)
};

ReferenceGlyph reference_glyph(const FaceSource& source, int ppem, std::uint32_t code_point,
                               bool mono = false);

// The level-by-level blend of a glyph's reference coverage over a plain
// background, as the layer should draw it at (x, y) = pen, top of the cell.
void expect_glyph_drawn(const Canvas& canvas, const ReferenceGlyph& glyph, int pen, int cell_top,
                        std::uint32_t background, COLORREF color);

std::wstring utf16(std::uint32_t code_point);
