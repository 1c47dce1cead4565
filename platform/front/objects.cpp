// Device contexts, object selection and deletion, the live-object count, and
// the records of deleted objects kept for the next ones.
#include "platform/front/handles.h"

#include "platform/glyphs/glyphs.h"

#include <new>

namespace {

constexpr COLORREF CLR_INVALID_VALUE = 0xFFFFFFFF;
constexpr COLORREF DEFAULT_TEXT_COLOR = 0x00000000;

// Each drawing makes two contexts, a font and a bitmap, and deletes them
// again: the records of the last ones deleted are kept for the next instead
// of going through the allocator each time. A spare is unlinked and dead, so
// its old handle stays refused. At most SPARE_DCS contexts, one font and one
// bitmap record (its pixel memory is dib.cpp's) per thread, freed when the
// thread ends; after that, records go straight back to the heap.
constexpr int SPARE_DCS = 2;

struct SpareRecords {
    DcRecord* dcs[SPARE_DCS];
    int dc_count;
    FontRecord* font;
    BitmapRecord* bitmap;
    ThreadKeeping keeping;
};

// Each thread's objects. A handle is valid on the thread that made it and
// refused elsewhere like a stale one: a drawing makes, uses and deletes its
// objects on one thread, and the checks need no lock. Constant-initialised
// and trivially destructible, so that reaching it costs no guard: an object
// a caller never deletes stays, as on Windows, until the process ends; the
// spares go with the thread (SpareRelease).
struct ObjectTable {
    // A fresh memory context holds these, as on Windows, so that the first
    // SelectObject of each kind displaces something.
    FontRecord stock_font;
    BitmapRecord stock_bitmap;
    // The live records, newest first; a handful at a time.
    ObjectHeader* live_list;
    int live_objects;
    SpareRecords spares;
};

thread_local ObjectTable objects = {
    {new_header(ObjectKind::font, true), nullptr, 0, 0, 0, false, false, false, false, {0, 0},
     {0, 0}, false},
    {new_header(ObjectKind::bitmap, true), 1, 1, false, nullptr, false, 0, 0, 0},
    nullptr,
    0,
    {{nullptr, nullptr}, 0, nullptr, nullptr, {false, false}},
};

// Frees the thread's spares when it ends; the table's storage outlasts it.
struct SpareRelease {
    ~SpareRelease()
    {
        SpareRecords& spares = objects.spares;
        for (int i = 0; i < spares.dc_count; ++i)
            delete spares.dcs[i];
        delete spares.font;
        delete spares.bitmap;
        spares = {{nullptr, nullptr}, 0, nullptr, nullptr, {true, true}};
    }
};

// The thread's table through one call per operation: inlined, GCC works out
// a thread_local's address again inside loops, a call into the TLS resolver
// each time.
[[gnu::noinline]] ObjectTable& thread_objects()
{
    return objects;
}

// Each operation reaches the table once and hands it on.

// Null unless the handle is a live record or a stock object of this thread.
ObjectHeader* live_header(ObjectTable& table, const void* handle)
{
    if (!handle)
        return nullptr;
    if (handle == &table.stock_font || handle == &table.stock_bitmap)
        return static_cast<ObjectHeader*>(const_cast<void*>(handle));
    for (ObjectHeader* h = table.live_list; h; h = h->next)
        if (h == handle)
            return h;
    return nullptr;
}

void link(ObjectTable& table, ObjectHeader* header)
{
    header->previous = nullptr;
    header->next = table.live_list;
    if (table.live_list)
        table.live_list->previous = header;
    table.live_list = header;
    ++table.live_objects;
}

void unlink(ObjectTable& table, ObjectHeader* header)
{
    if (header->previous)
        header->previous->next = header->next;
    else
        table.live_list = header->next;
    if (header->next)
        header->next->previous = header->previous;
    header->kind = ObjectKind::dead;
    --table.live_objects;
}

// The spare in slot, else a new record.
template <typename Record>
Record* take_spare(Record*& slot)
{
    Record* record = slot;
    if (record) {
        slot = nullptr;
        return record;
    }
    return new (std::nothrow) Record;
}

// Into an empty slot, else freed.
template <typename Record>
void keep_spare(SpareRecords& spares, Record*& slot, Record* record)
{
    if (!slot && may_keep<SpareRelease>(spares.keeping))
        slot = record;
    else
        delete record;
}

void free_object(ObjectTable& table, ObjectHeader* header)
{
    const ObjectKind kind = header->kind;
    unlink(table, header);
    SpareRecords& spares = table.spares;
    if (kind == ObjectKind::font) {
        keep_spare(spares, spares.font, reinterpret_cast<FontRecord*>(header));
    } else {
        auto* bitmap = reinterpret_cast<BitmapRecord*>(header);
        release_bitmap_memory(bitmap);
        keep_spare(spares, spares.bitmap, bitmap);
    }
}

// A context lets go of an object; one deleted meanwhile goes now.
void deselect(ObjectTable& table, ObjectHeader* header)
{
    if (--header->selected == 0 && header->delete_pending)
        free_object(table, header);
}

DcRecord* dc_record(ObjectTable& table, HDC dc)
{
    ObjectHeader* header = live_header(table, dc);
    if (!header || (header->kind != ObjectKind::screen_dc && header->kind != ObjectKind::memory_dc))
        return nullptr;
    return reinterpret_cast<DcRecord*>(header);
}

HDC new_dc(ObjectTable& table, ObjectKind kind)
{
    SpareRecords& spares = table.spares;
    DcRecord* dc = spares.dc_count > 0 ? spares.dcs[--spares.dc_count]
                                       : new (std::nothrow) DcRecord;
    if (!dc)
        return nullptr;
    *dc = DcRecord{new_header(kind), &table.stock_font, &table.stock_bitmap, DEFAULT_TEXT_COLOR,
                   OPAQUE_MODE};
    table.stock_font.header.selected++;
    table.stock_bitmap.header.selected++;
    link(table, &dc->header);
    return reinterpret_cast<HDC>(dc);
}

void free_dc(ObjectTable& table, DcRecord* dc)
{
    // Windows leaves selected objects alive when their context goes: the
    // caller still owns them.
    FontRecord* font = dc->font;
    BitmapRecord* bitmap = dc->bitmap;
    unlink(table, &dc->header);
    SpareRecords& spares = table.spares;
    if (spares.dc_count < SPARE_DCS && may_keep<SpareRelease>(spares.keeping))
        spares.dcs[spares.dc_count++] = dc;
    else
        delete dc;
    deselect(table, &font->header);
    deselect(table, &bitmap->header);
}

} // namespace

FontRecord* new_font_record()
{
    return take_spare(thread_objects().spares.font);
}

BitmapRecord* new_bitmap_record()
{
    return take_spare(thread_objects().spares.bitmap);
}

void discard_record(FontRecord* font)
{
    SpareRecords& spares = thread_objects().spares;
    keep_spare(spares, spares.font, font);
}

void register_object(ObjectHeader* header)
{
    link(thread_objects(), header);
}

DcRecord* dc_record(HDC dc)
{
    return dc_record(thread_objects(), dc);
}

HDC GetDC(HWND window)
{
    // There are no windows here, only the screen.
    if (window)
        return nullptr;
    return new_dc(thread_objects(), ObjectKind::screen_dc);
}

int ReleaseDC(HWND window, HDC dc)
{
    ObjectTable& table = thread_objects();
    DcRecord* record = dc_record(table, dc);
    if (window || !record || record->header.kind != ObjectKind::screen_dc)
        return 0;
    free_dc(table, record);
    return 1;
}

HDC CreateCompatibleDC(HDC dc)
{
    ObjectTable& table = thread_objects();
    if (dc && !dc_record(table, dc))
        return nullptr;
    return new_dc(table, ObjectKind::memory_dc);
}

BOOL DeleteDC(HDC dc)
{
    ObjectTable& table = thread_objects();
    DcRecord* record = dc_record(table, dc);
    if (!record)
        return FALSE;
    free_dc(table, record);
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    ObjectTable& table = thread_objects();
    DcRecord* record = dc_record(table, dc);
    ObjectHeader* header = live_header(table, object);
    if (!record || !header || header->delete_pending)
        return nullptr;
    if (header->kind == ObjectKind::font) {
        FontRecord* previous = record->font;
        record->font = reinterpret_cast<FontRecord*>(header);
        header->selected++;
        deselect(table, &previous->header);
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
        deselect(table, &previous->header);
        return previous;
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    ObjectTable& table = thread_objects();
    ObjectHeader* header = live_header(table, object);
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
    free_object(table, header);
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
    return thread_objects().live_objects;
}

int platform_thread_caches()
{
    return ft_cache_threads();
}

void platform_close_idle_faces()
{
    retire_faces(nullptr);
}
