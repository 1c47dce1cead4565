// Device contexts, selection and deletion, and the live-object count.
#include "platform/platform.h"
#include "tests/support/dib_header.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

HFONT any_font()
{
    return CreateFontW(20, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"DejaVu Sans");
}

HBITMAP any_bitmap()
{
    BITMAPINFO info = dib_header(4, 4);
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

TEST(Objects, ScreenContextOnlyWithoutWindow)
{
    const int before = platform_live_objects();
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(platform_live_objects(), before + 1);
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(screen)), nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(platform_live_objects(), before);
}

TEST(Objects, FreshMemoryContextDisplacesDefaults)
{
    const int before = platform_live_objects();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(dc, nullptr);
    HFONT font = any_font();
    HBITMAP bitmap = any_bitmap();
    ASSERT_NE(font, nullptr);
    ASSERT_NE(bitmap, nullptr);

    HGDIOBJ default_font = SelectObject(dc, font);
    HGDIOBJ default_bitmap = SelectObject(dc, bitmap);
    EXPECT_NE(default_font, nullptr);
    EXPECT_NE(default_bitmap, nullptr);
    EXPECT_NE(default_font, default_bitmap);
    // Each kind displaces its own kind.
    EXPECT_EQ(SelectObject(dc, default_font), font);
    EXPECT_EQ(SelectObject(dc, default_bitmap), bitmap);

    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(platform_live_objects(), before);
}

// Deleting a selected object succeeds; it goes when its context lets go of it.
TEST(Objects, SelectedObjectIsDeletedWhenDeselected)
{
    const int before = platform_live_objects();
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = any_font();
    HBITMAP bitmap = any_bitmap();
    HGDIOBJ old_font = SelectObject(dc, font);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(platform_live_objects(), before + 3);
    // Still in use meanwhile, but not to be selected again.
    SIZE size{};
    EXPECT_TRUE(GetTextExtentExPointW(dc, L"A", 1, 0, nullptr, nullptr, &size));
    EXPECT_GT(size.cx, 0);
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, font), nullptr);
    DeleteDC(other);
    EXPECT_EQ(SelectObject(dc, old_font), font);
    EXPECT_EQ(platform_live_objects(), before + 2);
    EXPECT_EQ(SelectObject(dc, old_bitmap), bitmap);
    EXPECT_EQ(platform_live_objects(), before + 1);
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(platform_live_objects(), before);
}

// A context deleted with a deleted object selected takes it along.
TEST(Objects, DeletingContextFreesPendingObjects)
{
    const int before = platform_live_objects();
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = any_font();
    SelectObject(dc, font);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(platform_live_objects(), before);
}

// Handles already released are refused, not followed.
TEST(Objects, StaleHandlesAreRefused)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = any_font();
    HBITMAP bitmap = any_bitmap();
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(SelectObject(dc, font), nullptr);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SetTextColor(dc, 0), 0xFFFFFFFFu);
    int not_a_handle = 0;
    EXPECT_FALSE(DeleteObject(&not_a_handle));
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(&not_a_handle)));
}

TEST(Objects, BitmapInOneMemoryContextAtATime)
{
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = any_bitmap();
    HGDIOBJ old = SelectObject(first, bitmap);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    SelectObject(first, old);
    EXPECT_EQ(SelectObject(screen, bitmap), nullptr);
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(first);
    DeleteDC(second);
    ReleaseDC(nullptr, screen);
}

TEST(Objects, DeletingContextLeavesItsObjectsToTheCaller)
{
    const int before = platform_live_objects();
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = any_font();
    SelectObject(dc, font);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(platform_live_objects(), before + 1);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(platform_live_objects(), before);
}

// Each kind of leak shows in the count.
TEST(Objects, LeakOfEachKindIsCounted)
{
    const int before = platform_live_objects();
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = any_font();
    HBITMAP bitmap = any_bitmap();
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(platform_live_objects(), before + 4);
    DeleteObject(bitmap);
    EXPECT_EQ(platform_live_objects(), before + 3);
    DeleteObject(font);
    EXPECT_EQ(platform_live_objects(), before + 2);
    DeleteDC(dc);
    EXPECT_EQ(platform_live_objects(), before + 1);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(platform_live_objects(), before);
}

TEST(Objects, InvalidArguments)
{
    EXPECT_EQ(SelectObject(nullptr, nullptr), nullptr);
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_FALSE(DeleteDC(nullptr));
    EXPECT_EQ(ReleaseDC(nullptr, nullptr), 0);
    EXPECT_EQ(SetTextColor(nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(SetBkMode(nullptr, TRANSPARENT), 0);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    // A device context is not an object to select or delete.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(dc, other), nullptr);
    EXPECT_FALSE(DeleteObject(other));
    DeleteDC(other);
    DeleteDC(dc);
}

TEST(Objects, TextColorAndBackgroundModeReturnPrevious)
{
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SetTextColor(dc, 0x00123456), 0x00000000u);
    EXPECT_EQ(SetTextColor(dc, 0x00ABCDEF), 0x00123456u);
    const int opaque = 2;
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), opaque);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), TRANSPARENT);
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(SetBkMode(dc, opaque), TRANSPARENT);
    EXPECT_TRUE(GdiFlush());
    DeleteDC(dc);
}

// Records of deleted objects are made into new ones: nothing of the old
// object's state may come with them.
TEST(Objects, NewObjectsStartAfreshAfterDeletedOnes)
{
    const int before = platform_live_objects();
    HDC probe = CreateCompatibleDC(nullptr);
    HFONT probe_font = any_font();
    HBITMAP probe_bitmap = any_bitmap();
    const HGDIOBJ stock_font = SelectObject(probe, probe_font);
    const HGDIOBJ stock_bitmap = SelectObject(probe, probe_bitmap);
    SelectObject(probe, stock_font);
    SelectObject(probe, stock_bitmap);
    DeleteObject(probe_font);
    DeleteObject(probe_bitmap);
    DeleteDC(probe);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        HFONT font = any_font();
        HBITMAP bitmap = any_bitmap();
        ASSERT_NE(dc, nullptr);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(bitmap, nullptr);
        // A fresh context's defaults, whatever the last one was left with.
        EXPECT_EQ(SetTextColor(dc, 0x00123456), 0x00000000u);
        EXPECT_EQ(SetBkMode(dc, TRANSPARENT), 2);
        EXPECT_EQ(SelectObject(dc, font), stock_font);
        EXPECT_EQ(SelectObject(dc, bitmap), stock_bitmap);
        // A fresh bitmap is not filled lazily; the last one was.
        int first = 0;
        int last = 0;
        EXPECT_FALSE(platform_drawn_rows(dc, &first, &last));
        EXPECT_TRUE(platform_fill_bitmap(dc, 0xFFFFFFFF));
        // A fresh object is in no other context and not awaiting deletion:
        // the font goes into a second context, and both go when deleted
        // while selected, once their context lets go.
        HDC other = CreateCompatibleDC(nullptr);
        EXPECT_NE(SelectObject(other, font), nullptr);
        EXPECT_EQ(SelectObject(other, bitmap), nullptr);
        EXPECT_TRUE(DeleteDC(other));
        EXPECT_TRUE(DeleteObject(font));
        EXPECT_TRUE(DeleteObject(bitmap));
        EXPECT_EQ(platform_live_objects(), before + 3);
        EXPECT_TRUE(DeleteDC(dc));
        EXPECT_EQ(platform_live_objects(), before);
        EXPECT_FALSE(DeleteObject(font));
        EXPECT_FALSE(DeleteObject(bitmap));
        EXPECT_FALSE(DeleteDC(dc));
    }
}

// A thread's objects, live or deleted, are refused on another thread; the
// thread that made them deletes them, and what it kept of deleted ones goes
// when it ends (the sanitizer build sees a leak).
TEST(Objects, OtherThreadsRefuseTheHandles)
{
    struct Made {
        HDC dc;
        HFONT font;
        HBITMAP deleted;
    };
    std::promise<Made> made;
    std::promise<void> tried;
    std::thread maker([&] {
        Made m{CreateCompatibleDC(nullptr), any_font(), any_bitmap()};
        EXPECT_TRUE(DeleteObject(m.deleted));
        made.set_value(m);
        tried.get_future().wait();
        EXPECT_TRUE(DeleteObject(m.font));
        EXPECT_TRUE(DeleteDC(m.dc));
        EXPECT_EQ(platform_live_objects(), 0);
    });
    const Made m = made.get_future().get();
    EXPECT_NE(m.dc, nullptr);
    EXPECT_NE(m.font, nullptr);
    EXPECT_EQ(SelectObject(m.dc, m.font), nullptr);
    EXPECT_EQ(SetTextColor(m.dc, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(DeleteObject(m.font));
    EXPECT_FALSE(DeleteObject(m.deleted));
    EXPECT_FALSE(DeleteDC(m.dc));
    tried.set_value();
    maker.join();
}

} // namespace
