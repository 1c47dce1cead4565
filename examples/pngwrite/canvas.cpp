#include "canvas.h"

#include "pixel_buffer.h"
#include "png_file.h"

extern "C" {
#include <lauxlib.h>
}

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr const char* CANVAS_TYPE = "pngwrite.canvas";
// A canvas is for pictures, not for address space tests.
constexpr std::int64_t CANVAS_BYTES_MAX = std::int64_t{1} << 28;

// The userdata's layout: this header, then width * height * 3 bytes R G B.
struct CanvasHeader {
    std::int32_t width;
    std::int32_t height;
};

struct Rgb {
    unsigned char r, g, b;
};

Rgb to_rgb(lua_Integer color)
{
    return {static_cast<unsigned char>((color >> 16) & 0xFF),
            static_cast<unsigned char>((color >> 8) & 0xFF),
            static_cast<unsigned char>(color & 0xFF)};
}

CanvasHeader* check_canvas(lua_State* L)
{
    return static_cast<CanvasHeader*>(luaL_checkudata(L, 1, CANVAS_TYPE));
}

unsigned char* canvas_pixels(CanvasHeader* canvas)
{
    return reinterpret_cast<unsigned char*>(canvas + 1);
}

// The part of a rectangle inside the canvas; empty when w or h ends up <= 0.
struct Span {
    std::int64_t x0, y0, x1, y1;
};

Span clip(const CanvasHeader* canvas, std::int64_t x, std::int64_t y, std::int64_t w,
          std::int64_t h)
{
    return {std::max<std::int64_t>(x, 0), std::max<std::int64_t>(y, 0),
            std::min<std::int64_t>(x + w, canvas->width),
            std::min<std::int64_t>(y + h, canvas->height)};
}

void put(CanvasHeader* canvas, std::int64_t x, std::int64_t y, Rgb c)
{
    unsigned char* p = canvas_pixels(canvas) + (y * canvas->width + x) * 3;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

void fill_span(CanvasHeader* canvas, const Span& s, Rgb c)
{
    for (std::int64_t y = s.y0; y < s.y1; ++y)
        for (std::int64_t x = s.x0; x < s.x1; ++x)
            put(canvas, x, y, c);
}

// Limits the arguments so that sums of coordinates cannot overflow.
std::int64_t check_coordinate(lua_State* L, int index)
{
    const lua_Integer v = luaL_checkinteger(L, index);
    luaL_argcheck(L, v >= -INT32_MAX && v <= INT32_MAX, index, "coordinate out of range");
    return v;
}

// canvas:fill(x, y, w, h, color)
int canvas_fill(lua_State* L)
{
    CanvasHeader* canvas = check_canvas(L);
    const Span s = clip(canvas, check_coordinate(L, 2), check_coordinate(L, 3),
                        check_coordinate(L, 4), check_coordinate(L, 5));
    fill_span(canvas, s, to_rgb(luaL_checkinteger(L, 6)));
    return 0;
}

// canvas:checker(x, y, w, h, cell, color1, color2): squares of cell pixels,
// color1 in the top left one.
int canvas_checker(lua_State* L)
{
    CanvasHeader* canvas = check_canvas(L);
    const std::int64_t x = check_coordinate(L, 2);
    const std::int64_t y = check_coordinate(L, 3);
    const Span s = clip(canvas, x, y, check_coordinate(L, 4), check_coordinate(L, 5));
    const lua_Integer cell = luaL_checkinteger(L, 6);
    luaL_argcheck(L, cell >= 1 && cell <= INT32_MAX, 6, "cell size out of range");
    const Rgb colors[2] = {to_rgb(luaL_checkinteger(L, 7)), to_rgb(luaL_checkinteger(L, 8))};
    for (std::int64_t py = s.y0; py < s.y1; ++py)
        for (std::int64_t px = s.x0; px < s.x1; ++px)
            put(canvas, px, py, colors[((px - x) / cell + (py - y) / cell) % 2]);
    return 0;
}

unsigned char blend(unsigned char background, unsigned char text, unsigned alpha)
{
    return static_cast<unsigned char>((background * (255 - alpha) + text * alpha + 127) / 255);
}

// canvas:draw(buffer, width, height, x, y): the buffer's pixels over the
// canvas by their straight alpha, its top left corner at (x, y), clipped.
int canvas_draw(lua_State* L)
{
    CanvasHeader* canvas = check_canvas(L);
    const PixelBuffer buffer = check_pixel_buffer(L, 2);
    const std::int64_t x = check_coordinate(L, 5);
    const std::int64_t y = check_coordinate(L, 6);
    const Span s = clip(canvas, x, y, buffer.width, buffer.height);
    for (std::int64_t py = s.y0; py < s.y1; ++py) {
        for (std::int64_t px = s.x0; px < s.x1; ++px) {
            const unsigned char* src =
                buffer.bytes + ((py - y) * buffer.width + (px - x)) * 4;
            unsigned char* dst = canvas_pixels(canvas) + (py * canvas->width + px) * 3;
            dst[0] = blend(dst[0], src[2], src[3]);
            dst[1] = blend(dst[1], src[1], src[3]);
            dst[2] = blend(dst[2], src[0], src[3]);
        }
    }
    return 0;
}

// canvas:size() -> width, height
int canvas_size(lua_State* L)
{
    const CanvasHeader* canvas = check_canvas(L);
    lua_pushinteger(L, canvas->width);
    lua_pushinteger(L, canvas->height);
    return 2;
}

// canvas:save(path) -> true, or nil and a message
int canvas_save(lua_State* L)
{
    CanvasHeader* canvas = check_canvas(L);
    const char* path = luaL_checkstring(L, 2);
    const PngWriteResult written = write_png_file(path, PngLayout::rgb, canvas->width,
                                                  canvas->height, canvas_pixels(canvas));
    if (written.ok) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", path, written.message);
    return 2;
}

constexpr luaL_Reg canvas_methods[] = {
    {"fill", canvas_fill},   {"checker", canvas_checker}, {"draw", canvas_draw},
    {"size", canvas_size},   {"save", canvas_save},       {nullptr, nullptr},
};

} // namespace

int canvas_new(lua_State* L)
{
    const lua_Integer width = luaL_checkinteger(L, 1);
    const lua_Integer height = luaL_checkinteger(L, 2);
    const Rgb color = to_rgb(luaL_optinteger(L, 3, 0));
    luaL_argcheck(L, width >= 1 && width <= INT32_MAX, 1, "width out of range");
    luaL_argcheck(L, height >= 1 && height <= INT32_MAX, 2, "height out of range");
    luaL_argcheck(L, width * 3 <= CANVAS_BYTES_MAX / height, 1, "canvas too large");

    const std::size_t bytes = static_cast<std::size_t>(width * height * 3);
    auto* canvas =
        static_cast<CanvasHeader*>(lua_newuserdata(L, sizeof(CanvasHeader) + bytes));
    canvas->width = static_cast<std::int32_t>(width);
    canvas->height = static_cast<std::int32_t>(height);
    fill_span(canvas, {0, 0, width, height}, color);

    if (luaL_newmetatable(L, CANVAS_TYPE)) {
        lua_newtable(L);
        luaL_register(L, nullptr, canvas_methods);
        lua_setfield(L, -2, "__index");
    }
    lua_setmetatable(L, -2);
    return 1;
}
