// Owners of the drawing objects of one render_text call. Each releases its
// object when it goes out of scope, so every return path, and an exception
// from a scratch allocation, gives everything back in reverse order.
#pragma once

#include "platform/platform.h"

// The screen context, held only while the memory context is created from it.
struct ScreenDc {
    HDC dc;
    explicit ScreenDc(HDC screen) : dc(screen) {}
    ~ScreenDc()
    {
        if (dc)
            ReleaseDC(nullptr, dc);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
};

struct MemoryDc {
    HDC dc;
    explicit MemoryDc(HDC memory) : dc(memory) {}
    ~MemoryDc()
    {
        if (dc)
            DeleteDC(dc);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
};

// A font or bitmap of the call. Once selected, the object it displaced is
// selected back before the object is deleted: GDI does not delete an object
// that is still selected into a context.
struct SelectedObject {
    HGDIOBJ object;
    HDC dc = nullptr;
    HGDIOBJ displaced = nullptr;

    explicit SelectedObject(HGDIOBJ created) : object(created) {}
    ~SelectedObject()
    {
        if (displaced)
            SelectObject(dc, displaced);
        if (object)
            DeleteObject(object);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

    void select_into(HDC context)
    {
        dc = context;
        displaced = SelectObject(context, object);
    }
};
