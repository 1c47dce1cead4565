// Rendering: draws one run of UTF-16 text into a Lua userdata pixel buffer.
#pragma once

#include <cstdint>

extern "C" {
#include <lua.h>
}

struct DrawParams {
    std::int32_t height;
    std::int32_t color;
    std::int32_t spacing;
    std::int32_t weight;
    std::int32_t italic;
    std::int32_t underline;
    std::int32_t strikeout;
};

struct DrawResult {
    void* pixels;
    std::int32_t width;
    std::int32_t height;
    std::int32_t origin_x;
    std::int32_t reserved;
    // The Lua state could not allocate the output buffer: its error value is
    // on top of the stack, every platform object is released, and the caller
    // must re-raise it once nothing of its own is alive.
    bool lua_error_pending;
};

constexpr std::int32_t STATUS_NO_INPUT = -1;
constexpr std::int32_t STATUS_FONT_FAILED = -2;
constexpr std::int32_t STATUS_BITMAP_FAILED = -3;

// Draws text in the font face into a new userdata left on top of L's stack
// (only when the returned width is 1 or more). text and face are 0-terminated
// UTF-16 strings; a null one gives STATUS_NO_INPUT. On every other outcome
// the stack is as it was, except for the error value when lua_error_pending.
// Throws std::bad_alloc when a scratch array cannot be allocated or memory
// runs out while the text is drawn, std::runtime_error when the drawing fails
// otherwise; nothing is pushed or left acquired then.
DrawResult render_text(lua_State* L, const wchar_t* text, const wchar_t* face,
                       const DrawParams& params);

// render_text with the picture drawn in bands of at most max_band_columns
// columns (at least 1) instead of the platform's own choice, where the
// platform draws the font alike in pieces; the output is the same for every
// band width.
DrawResult render_text_in_bands(lua_State* L, const wchar_t* text, const wchar_t* face,
                                const DrawParams& params, std::int32_t max_band_columns);
