// Device contexts, object selection and deletion, the live-object count.
#include "platform/gdi_objects.h"

#include "platform/font_create.h"

#include <new>

namespace {

constexpr COLORREF CLR_INVALID_VALUE = 0xFFFFFFFF;
constexpr COLORREF DEFAULT_TEXT_COLOR = 0x00000000;

// Constant-initialised. A fresh memory context holds these, as on Windows, so
// that the first SelectObject of each kind displaces something.
FontRecord stock_font = {new_header(ObjectKind::font, true), nullptr, 0, 0, 0,
                         false, false, false, false, {0, 0}, {0, 0}};
BitmapRecord stock_bitmap = {new_header(ObjectKind::bitmap, true), 1, 1, false, nullptr};

// The live records, newest first; a handful at a time.
ObjectHeader* live_list = nullptr;
int live_objects = 0;

// Null unless the handle is a live record or a stock object.
ObjectHeader* live_header(const void* handle)
{
    if (!handle)
        return nullptr;
    if (handle == &stock_font || handle == &stock_bitmap)
        return static_cast<ObjectHeader*>(const_cast<void*>(handle));
    for (ObjectHeader* h = live_list; h; h = h->next)
        if (h == handle)
            return h;
    return nullptr;
}

void unlink(ObjectHeader* header)
{
    if (header->previous)
        header->previous->next = header->next;
    else
        live_list = header->next;
    if (header->next)
        header->next->previous = header->previous;
    header->kind = ObjectKind::dead;
    --live_objects;
}

void free_object(ObjectHeader* header)
{
    const ObjectKind kind = header->kind;
    unlink(header);
    if (kind == ObjectKind::font)
        delete reinterpret_cast<FontRecord*>(header);
    else
        destroy_bitmap(reinterpret_cast<BitmapRecord*>(header));
}

// A context lets go of an object; one deleted meanwhile goes now.
void deselect(ObjectHeader* header)
{
    if (--header->selected == 0 && header->delete_pending)
        free_object(header);
}

HDC new_dc(ObjectKind kind)
{
    DcRecord* dc = new (std::nothrow)
        DcRecord{new_header(kind), &stock_font, &stock_bitmap, DEFAULT_TEXT_COLOR, OPAQUE_MODE};
    if (!dc)
        return nullptr;
    stock_font.header.selected++;
    stock_bitmap.header.selected++;
    register_object(&dc->header);
    return reinterpret_cast<HDC>(dc);
}

void free_dc(DcRecord* dc)
{
    // Windows leaves selected objects alive when their context goes: the
    // caller still owns them.
    FontRecord* font = dc->font;
    BitmapRecord* bitmap = dc->bitmap;
    unlink(&dc->header);
    delete dc;
    deselect(&font->header);
    deselect(&bitmap->header);
}

} // namespace

void register_object(ObjectHeader* header)
{
    header->previous = nullptr;
    header->next = live_list;
    if (live_list)
        live_list->previous = header;
    live_list = header;
    ++live_objects;
}

DcRecord* dc_record(HDC dc)
{
    ObjectHeader* header = live_header(dc);
    if (!header || (header->kind != ObjectKind::screen_dc && header->kind != ObjectKind::memory_dc))
        return nullptr;
    return reinterpret_cast<DcRecord*>(header);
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
    ObjectHeader* header = live_header(object);
    if (!record || !header || header->delete_pending)
        return nullptr;
    if (header->kind == ObjectKind::font) {
        FontRecord* previous = record->font;
        record->font = reinterpret_cast<FontRecord*>(header);
        header->selected++;
        deselect(&previous->header);
        return previous;
    }
    if (header->kind == ObjectKind::bitmap) {
        BitmapRecord* previous = record->bitmap;
        if (header == &previous->header)
            return previous;
        // A bitmap lives in one memory context at a time; stock objects are shared.
        if (record->header.kind != ObjectKind::memory_dc || (!header->stock && header->selected > 0))
            return nullptr;
        record->bitmap = reinterpret_cast<BitmapRecord*>(header);
        header->selected++;
        deselect(&previous->header);
        return previous;
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    ObjectHeader* header = live_header(object);
    if (!header || header->delete_pending ||
        (header->kind != ObjectKind::font && header->kind != ObjectKind::bitmap))
        return FALSE;
    if (header->stock)
        return TRUE;
    // Windows' GDI (as observed under Wine) accepts deleting an object that
    // is still selected and frees it when its context lets go of it.
    if (header->selected > 0) {
        header->delete_pending = true;
        return TRUE;
    }
    free_object(header);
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
