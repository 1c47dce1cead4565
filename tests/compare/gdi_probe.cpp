// Prints what the text operations make of a table of texts, faces, heights,
// weights, styles and colours: the measured size and per-unit extents, the
// rows that underline and strike-out paint, and every pixel that drawing
// changed. Built for Windows (real GDI, run under Wine) and natively (the
// stand-in layer); gdi_compare.py compares the two outputs.
//
// Only texts whose characters the face has and without surrogate pairs:
// there the native layer does more than Wine's GDI, on purpose.
#include "platform/platform.h"
#include "tests/support/dib_header.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Variant {
    int height;
    int weight;
    bool italic;
    bool underline;
    bool strike_out;
    COLORREF color;
};

constexpr std::uint32_t WHITE_FILL = 0xFFFFFFFF;
constexpr std::uint32_t BLACK_FILL = 0xFF000000;

const Variant variants[] = {
    {-48, 400, false, false, false, 0x000000},
    {48, 400, false, false, false, 0xFFFFFF},
    {-12, 400, false, false, false, 0x996633},
    {12, 400, false, false, false, 0x808080},
    {0, 0, false, false, false, 0x00FF00},
    {-9, 400, false, false, false, 0x000000},
    {16, 400, false, false, false, 0x2030C0},
    {-17, 400, false, false, false, 0x000000},
    {-30, 700, false, false, false, 0x302010},
    {-30, 900, true, false, false, 0x000000},
    {-30, 400, true, false, false, 0x7F7F7F},
    {40, 400, false, true, false, 0x000000},
    {40, 400, false, false, true, 0x0000FF},
    {-64, 600, true, true, true, 0x804020},
    {100, 400, false, false, false, 0x000000},
};

const wchar_t* const latin_faces[] = {L"DejaVu Sans", L"DejaVu Sans Mono", L"DejaVu Serif",
                                      L"Liberation Sans", L"Liberation Serif"};
const wchar_t* const latin_texts[] = {L"Ag", L"Hello, World!", L"fi ffl AV To", L"0123456789",
                                      L"\x00C5ngstr\x00F6m \x00E7" L"a"};
const wchar_t* const cjk_faces[] = {L"Noto Sans CJK JP", L"IPAGothic", L"IPAPGothic"};
const wchar_t* const cjk_texts[] = {L"\x65E5\x672C\x8A9E\x306E\x30C6\x30AD\x30B9\x30C8",
                                    L"\xFF71\xFF72\xFF73", L"Ag 12",
                                    L"\x6F22\x5B57\x304B\x306A"};

// Names that both systems should resolve to the same installed face (the
// substitute for unknown names differs on purpose), with styles around the
// boundaries of the weight rule.
const wchar_t* const face_names[] = {
    L"DejaVu Sans",         L"dejavu sans",           L"DEJAVU SANS",
    L"DejaVu Sans Bold",    L"dejavu sans bold oblique", L"DejaVu Sans Condensed",
    L"DejaVu Sans Light",   L"DejaVu Serif",          L"Liberation Sans Narrow",
    L"Liberation Mono",     L"IPAGothic",             L"IPA\x30B4\x30B7\x30C3\x30AF",
    L"IPA P\x30B4\x30B7\x30C3\x30AF", L"Noto Sans CJK JP", L"noto sans mono cjk jp",
    L"Noto Sans CJK KR",    L"Noto Serif CJK JP",
};
const int name_weights[] = {0, 100, 200, 300, 400, 500, 550, 551, 600, 700, 800, 900, 1000};

HFONT create(const wchar_t* face, const Variant& v, bool underline, bool strike_out)
{
    return CreateFontW(v.height, 0, 0, 0, v.weight, v.italic ? 1 : 0, underline ? 1 : 0,
                       strike_out ? 1 : 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

void print_text(const wchar_t* text)
{
    for (const wchar_t* p = text; *p; ++p)
        std::printf(*p < 0x80 && *p > 0x20 ? "%c" : "\\u%04X", static_cast<unsigned>(*p));
}

// Draws text into a fresh bitmap filled with fill; returns its pixels, top row first.
std::vector<std::uint32_t> draw(HDC dc, const wchar_t* text, int n, int width, int height,
                                std::uint32_t fill, COLORREF color)
{
    std::vector<std::uint32_t> pixels;
    const BITMAPINFO info = dib_header(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return pixels;
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto* memory = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < width * height; ++i)
        memory[i] = fill;
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, 0, 0, 0, nullptr, text, static_cast<UINT>(n), nullptr);
    GdiFlush();
    pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(y) * width],
                    memory + static_cast<std::size_t>(height - 1 - y) * width,
                    static_cast<std::size_t>(width) * 4);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    return pixels;
}

// The rows that underline and strike-out paint under a run of spaces.
void print_lines(HDC dc, const wchar_t* face, const Variant& v)
{
    HFONT font = create(face, v, true, true);
    HGDIOBJ old = SelectObject(dc, font);
    const wchar_t spaces[] = L"    ";
    SIZE size{};
    INT extents[4];
    GetTextExtentExPointW(dc, spaces, 4, 0, nullptr, extents, &size);
    std::printf("lines");
    if (size.cx > 0 && size.cy > 0) {
        const std::vector<std::uint32_t> pixels =
            draw(dc, spaces, 4, size.cx, size.cy, WHITE_FILL, 0x000000);
        for (int y = 0; y < size.cy && !pixels.empty(); ++y) {
            int painted = 0;
            for (int x = 0; x < size.cx; ++x)
                painted += pixels[static_cast<std::size_t>(y) * size.cx + x] != WHITE_FILL;
            if (painted)
                std::printf(" %d:%d", y, painted);
        }
    }
    std::printf("\n");
    SelectObject(dc, old);
    DeleteObject(font);
}

void probe(HDC dc, const wchar_t* face, const wchar_t* text, const Variant& v)
{
    std::printf("case ");
    print_text(face);
    std::printf(" h %d w %d i %d u %d s %d c %06lX t ", v.height, v.weight, v.italic,
                v.underline, v.strike_out, static_cast<unsigned long>(v.color));
    print_text(text);
    std::printf("\n");

    HFONT font = create(face, v, v.underline, v.strike_out);
    if (!font) {
        std::printf("no font\n");
        return;
    }
    HGDIOBJ old = SelectObject(dc, font);
    const int n = static_cast<int>(std::wcslen(text));
    std::vector<INT> extents(static_cast<std::size_t>(n));
    SIZE size{};
    GetTextExtentExPointW(dc, text, n, 0, nullptr, extents.data(), &size);
    std::printf("size %ld %ld extents", static_cast<long>(size.cx), static_cast<long>(size.cy));
    for (INT e : extents)
        std::printf(" %d", e);
    std::printf("\n");

    // Light text over black, dark text over white.
    const int luminance = static_cast<int>((v.color & 0xFF) + ((v.color >> 8) & 0xFF) +
                                           ((v.color >> 16) & 0xFF));
    const std::uint32_t fill = luminance > 3 * 128 ? BLACK_FILL : WHITE_FILL;
    const std::vector<std::uint32_t> pixels = draw(dc, text, n, size.cx, size.cy, fill, v.color);
    std::printf("pixels %ld %ld over %08lX\n", static_cast<long>(size.cx),
                static_cast<long>(size.cy), static_cast<unsigned long>(fill));
    for (int y = 0; y < size.cy && !pixels.empty(); ++y) {
        bool any = false;
        for (int x = 0; x < size.cx; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * size.cx + x];
            if (p == fill)
                continue;
            if (!any)
                std::printf("row %d", y);
            any = true;
            std::printf(" %d:%08lX", x, static_cast<unsigned long>(p));
        }
        if (any)
            std::printf("\n");
    }
    SelectObject(dc, old);
    DeleteObject(font);
    print_lines(dc, face, v);
}

// The extents of a few characters of distinct widths show which face a name,
// weight and slant chose, synthetic bold included.
void probe_names(HDC dc)
{
    const wchar_t text[] = L"AaWw09il";
    const int n = static_cast<int>(std::wcslen(text));
    for (const wchar_t* name : face_names)
        for (int weight : name_weights)
            for (int italic = 0; italic < 2; ++italic) {
                const Variant v{-40, weight, italic != 0, false, false, 0};
                std::printf("case name ");
                print_text(name);
                std::printf(" w %d i %d\n", weight, italic);
                HFONT font = create(name, v, false, false);
                HGDIOBJ old = SelectObject(dc, font);
                INT extents[16];
                SIZE size{};
                GetTextExtentExPointW(dc, text, n, 0, nullptr, extents, &size);
                std::printf("size %ld %ld extents", static_cast<long>(size.cx),
                            static_cast<long>(size.cy));
                for (int i = 0; i < n; ++i)
                    std::printf(" %d", extents[i]);
                std::printf("\n");
                SelectObject(dc, old);
                DeleteObject(font);
            }
}

bool dib_created(LONG width, LONG height)
{
    const BITMAPINFO info = dib_header(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const bool created = bitmap && bits;
    if (bitmap)
        DeleteObject(bitmap);
    return created;
}

// Which bitmap sizes are created, and what the object operations return.
void probe_objects()
{
    const struct {
        LONG width;
        LONG height;
    } sizes[] = {{1, 1},         {7, -3},       {0, 10},          {10, 0},
                 {-10, 10},      {-10, -10},    {16384, 8192},    {16384, 12288},
                 {65536, 65536}, {0x7FFFFFFF, 0x7FFFFFFF}, {1, -0x7FFFFFFF - 1}};
    for (const auto& size : sizes)
        std::printf("case dib %ld %ld\ncreated %d\n", static_cast<long>(size.width),
                    static_cast<long>(size.height), dib_created(size.width, size.height));

    HDC dc = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    HFONT font = create(L"DejaVu Sans", variants[0], false, false);
    const BITMAPINFO info = dib_header(4, 4);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::printf("case objects\n");
    HGDIOBJ old_font = SelectObject(dc, font);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    std::printf("first selections %d %d\n", old_font != nullptr, old_bitmap != nullptr);
    std::printf("bitmap into a second context %d\n", SelectObject(second, bitmap) != nullptr);
    // One call after the other: the order of printf's arguments is unspecified.
    const COLORREF first_colour = SetTextColor(dc, 0x123456);
    const COLORREF second_colour = SetTextColor(dc, 0);
    std::printf("text colour %08lX %08lX\n", static_cast<unsigned long>(first_colour),
                static_cast<unsigned long>(second_colour));
    const int modes[3] = {SetBkMode(dc, TRANSPARENT), SetBkMode(dc, TRANSPARENT), SetBkMode(dc, 7)};
    std::printf("background mode %d %d %d\n", modes[0], modes[1], modes[2]);
    std::printf("empty text %d\n", ExtTextOutW(dc, 0, 0, 0, nullptr, L"", 0, nullptr));
    std::printf("outside %d\n", ExtTextOutW(dc, 5000, -5000, 0, nullptr, L"Ag", 2, nullptr));
    SIZE size{-1, -1};
    const BOOL measured = GetTextExtentExPointW(dc, L"", 0, 0, nullptr, nullptr, &size);
    std::printf("measure empty %d %ld %ld\n", measured, static_cast<long>(size.cx),
                static_cast<long>(size.cy));
    const BOOL deleted_font = DeleteObject(font);
    const BOOL deleted_bitmap = DeleteObject(bitmap);
    std::printf("delete while selected %d %d\n", deleted_font, deleted_bitmap);
    const bool font_back = SelectObject(dc, old_font) == font;
    const bool bitmap_back = SelectObject(dc, old_bitmap) == bitmap;
    std::printf("reselect %d %d\n", font_back, bitmap_back);
    const BOOL again[4] = {DeleteObject(bitmap), DeleteObject(font), DeleteDC(second),
                           DeleteDC(dc)};
    std::printf("deletes %d %d %d %d\n", again[0], again[1], again[2], again[3]);
}

} // namespace

int main()
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    for (const wchar_t* face : latin_faces)
        for (const wchar_t* text : latin_texts)
            for (const Variant& v : variants)
                probe(dc, face, text, v);
    for (const wchar_t* face : cjk_faces)
        for (const wchar_t* text : cjk_texts)
            for (const Variant& v : variants)
                probe(dc, face, text, v);
    probe_names(dc);
    DeleteDC(dc);
    probe_objects();
    return 0;
}
