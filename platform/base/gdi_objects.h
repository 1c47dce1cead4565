// The records behind the stand-in's handles: device contexts, fonts and
// bitmaps. A handle is the address of its record; every record starts with
// the same header so that SelectObject and DeleteObject can tell the kinds
// apart. Live records are linked in a list, so that a handle that is stale
// or not ours is refused instead of followed.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>

struct FaceChoice;

enum class ObjectKind : std::uint32_t {
    dead = 0,
    screen_dc = 0x47444331,
    memory_dc = 0x47444332,
    font = 0x47444333,
    bitmap = 0x47444334,
};

struct ObjectHeader {
    ObjectKind kind;
    // Stock objects are shared, never freed, not counted and not linked.
    bool stock;
    // How many device contexts hold the object selected.
    int selected;
    // Deleted while selected: freed once no context holds it, as Wine does.
    bool delete_pending;
    ObjectHeader* previous;
    ObjectHeader* next;
};

constexpr ObjectHeader new_header(ObjectKind kind, bool stock = false)
{
    return {kind, stock, 0, false, nullptr, nullptr};
}

// The rows of a strike-out or underline, relative to the top of the cell.
struct LineRows {
    int top;
    int rows;
};

struct FontRecord {
    ObjectHeader header;
    // Null until resolved: the stock font is resolved on first use.
    const FaceChoice* face;
    int ppem;
    int ascent;
    int descent;
    // Asked for, whatever the chosen face provides; fallback faces follow it.
    bool bold;
    bool italic;
    bool underline;
    bool strike_out;
    LineRows strike_out_rows;
    LineRows underline_rows;
    // A face name with a leading "@": the run is laid out for vertical text.
    bool vertical;
};

struct BitmapRecord {
    ObjectHeader header;
    int width;
    int height;
    bool top_down;
    // Null for the stock bitmap, which has nothing to draw into.
    std::uint8_t* bits;
    // Filled lazily (platform_fill_bitmap): only the rows held_y0 <= y <
    // held_y1 (counted from the top) hold pixels, all others read as fill.
    // Drawing grows them: they belong to the pixels, written through
    // records drawn into as const.
    bool lazy;
    std::uint32_t fill;
    mutable int held_y0;
    mutable int held_y1;
    // The size of the block bits points to, as it was made: it may serve a
    // smaller bitmap than it was made for.
    std::size_t bits_bytes = 0;
    // Of a lazily filled bitmap, the columns inked_x0 <= x < inked_x1 that
    // drawing has written since the fill (none when inked_x0 >= inked_x1):
    // elsewhere the held rows still hold the fill, which glyphs are drawn
    // over without checking their pixels.
    mutable std::int64_t inked_x0 = 0;
    mutable std::int64_t inked_x1 = 0;
    // -1: 32-bit BGRx pixels; 0..2: one byte per pixel, that byte of them
    // (platform_create_sample_plane).
    int channel = -1;
};

struct DcRecord {
    ObjectHeader header;
    FontRecord* font;
    BitmapRecord* bitmap;
    COLORREF text_color;
    int background_mode;
};

constexpr int OPAQUE_MODE = 2;

inline int cell_height(const FontRecord& font)
{
    return font.ascent + font.descent;
}
