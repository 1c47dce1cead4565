// Device contexts, object selection and deletion, the live-object count.
#include "platform/gdi_objects.h"

#include "platform/font_create.h"

#include <new>

namespace {

constexpr COLORREF CLR_INVALID_VALUE = 0xFFFFFFFF;
constexpr COLORREF DEFAULT_TEXT_COLOR = 0x00000000;

// Constant-initialised. A fresh memory context holds these, as on Windows, so
// that the first SelectObject of each kind displaces something.
FontRecord stock_font = {{ObjectKind::font, true, 0}, nullptr, 0, 0, 0,
                         false, false, false, false, {0, 0}, {0, 0}};
BitmapRecord stock_bitmap = {{ObjectKind::bitmap, true, 0}, 1, 1, false, nullptr};

int live_objects = 0;

ObjectHeader* header_of(HGDIOBJ object)
{
    return static_cast<ObjectHeader*>(object);
}

bool is_dc(const ObjectHeader* header)
{
    return header->kind == ObjectKind::screen_dc || header->kind == ObjectKind::memory_dc;
}

HDC new_dc(ObjectKind kind)
{
    DcRecord* dc = new (std::nothrow) DcRecord{
        {kind, false, 0}, &stock_font, &stock_bitmap, DEFAULT_TEXT_COLOR, OPAQUE_MODE};
    if (!dc)
        return nullptr;
    stock_font.header.selected++;
    stock_bitmap.header.selected++;
    count_created_object();
    return reinterpret_cast<HDC>(dc);
}

void free_dc(DcRecord* dc)
{
    // Windows leaves selected objects alive when their context goes: the
    // caller still owns them.
    dc->font->header.selected--;
    dc->bitmap->header.selected--;
    dc->header.kind = ObjectKind::dead;
    delete dc;
    count_released_object();
}

} // namespace

void count_created_object()
{
    ++live_objects;
}

void count_released_object()
{
    --live_objects;
}

DcRecord* dc_record(HDC dc)
{
    if (!dc)
        return nullptr;
    auto* header = reinterpret_cast<ObjectHeader*>(dc);
    return is_dc(header) ? reinterpret_cast<DcRecord*>(dc) : nullptr;
}

const FontRecord* selected_font(DcRecord* dc)
{
    FontRecord* font = dc->font;
    if (!font->face && !resolve_default_font(font))
        return nullptr;
    return font;
}

HDC GetDC(HWND window)
{
    // There are no windows here, only the screen.
    if (window)
        return nullptr;
    return new_dc(ObjectKind::screen_dc);
}

int ReleaseDC(HWND window, HDC dc)
{
    DcRecord* record = dc_record(dc);
    if (window || !record || record->header.kind != ObjectKind::screen_dc)
        return 0;
    free_dc(record);
    return 1;
}

HDC CreateCompatibleDC(HDC dc)
{
    if (dc && !dc_record(dc))
        return nullptr;
    return new_dc(ObjectKind::memory_dc);
}

BOOL DeleteDC(HDC dc)
{
    DcRecord* record = dc_record(dc);
    if (!record)
        return FALSE;
    free_dc(record);
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    DcRecord* record = dc_record(dc);
    if (!record || !object)
        return nullptr;
    ObjectHeader* header = header_of(object);
    if (header->kind == ObjectKind::font) {
        FontRecord* previous = record->font;
        previous->header.selected--;
        record->font = static_cast<FontRecord*>(object);
        header->selected++;
        return previous;
    }
    if (header->kind == ObjectKind::bitmap) {
        auto* bitmap = static_cast<BitmapRecord*>(object);
        BitmapRecord* previous = record->bitmap;
        if (bitmap == previous)
            return previous;
        // A bitmap lives in one memory context at a time; stock objects are shared.
        if (record->header.kind != ObjectKind::memory_dc ||
            (!header->stock && header->selected > 0))
            return nullptr;
        previous->header.selected--;
        record->bitmap = bitmap;
        header->selected++;
        return previous;
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (!object)
        return FALSE;
    ObjectHeader* header = header_of(object);
    if (header->kind != ObjectKind::font && header->kind != ObjectKind::bitmap)
        return FALSE;
    if (header->stock)
        return TRUE;
    // Windows refuses to delete an object still selected into a context.
    if (header->selected > 0)
        return FALSE;
    if (header->kind == ObjectKind::font) {
        auto* font = static_cast<FontRecord*>(object);
        font->header.kind = ObjectKind::dead;
        delete font;
    } else {
        destroy_bitmap(static_cast<BitmapRecord*>(object));
    }
    count_released_object();
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    DcRecord* record = dc_record(dc);
    if (!record)
        return CLR_INVALID_VALUE;
    COLORREF previous = record->text_color;
    record->text_color = color;
    return previous;
}

int SetBkMode(HDC dc, int mode)
{
    DcRecord* record = dc_record(dc);
    if (!record || (mode != TRANSPARENT && mode != OPAQUE_MODE))
        return 0;
    int previous = record->background_mode;
    record->background_mode = mode;
    return previous;
}

BOOL GdiFlush()
{
    // Nothing is batched: every call has finished drawing when it returns.
    return TRUE;
}

int platform_live_objects()
{
    return live_objects;
}
