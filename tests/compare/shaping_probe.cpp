// Prints what the text operations make of right-to-left and joining runs:
// the measured extents, the extents of each character measured alone, and
// the pixels drawn into a bitmap of a width fixed by the case (so that the
// drawing is compared even where the measured widths differ), without the
// caller's advances and, for right-to-left words of one glyph per unit, with
// them. Built for Windows (real GDI, run under Wine) and natively;
// shaping_compare.py compares the two outputs.
#include "platform/platform.h"
#include "tests/support/dib_header.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Variant {
    int height;
    int weight;
    bool italic;
    bool strike_out;
    COLORREF color;
};

const Variant variants[] = {
    {-32, 400, false, false, 0x000000}, {48, 400, false, false, 0x996633},
    {-12, 400, false, false, 0x000000}, {12, 400, false, false, 0x2030C0},
    {-9, 400, false, false, 0x000000},  {16, 700, false, false, 0x302010},
    {-30, 700, false, true, 0x000000},  {40, 400, false, true, 0x0000FF},
    {-64, 600, false, false, 0x804020},
};

// reshaped: letters that join or ligatures, whose shaped glyphs Wine draws
// but measures unshaped (each character by its own advance).
struct Text {
    const wchar_t* text;
    bool reshaped;
};

const Text arabic_texts[] = {
    {L"\x0645\x0631\x062D\x0628\x0627", true},                   // a word
    {L"\x0627\x0644\x0633\x0644\x0627\x0645 \x0639\x0644\x064A\x0643\x0645", true},
    {L"\x0644\x0627 \x0644\x0623 \x0644\x0625", true},            // lam-alef ligatures
    {L"\x0628\x0650\x0633\x0652\x0645\x0650", true},              // marks on their letters
    {L"\x0660\x0661\x0662\x0663\x0664\x0665\x0666\x0667\x0668\x0669", false},
    {L"\x06F0\x06F1\x06F2\x06F3\x06F4\x06F5\x06F6\x06F7\x06F8\x06F9", false},
    {L"\x0628 \x06F1\x06F2\x06F3 \x0628", false},                 // Persian digits, lone letters
    {L"\x0645\x0631\x062D\x0628\x0627 123 (\x0639\x0644\x064A)", true},
    {L"Arabic: \x0645\x0631\x062D\x0628\x0627, 2024.", true},
};

const Text hebrew_texts[] = {
    {L"\x05E9\x05DC\x05D5\x05DD", false},
    {L"\x05E9\x05C1\x05B8\x05DC\x05D5\x05B9\x05DD", false},                  // with points
    {L"\x05D1\x05BC\x05B0\x05E8\x05B5\x05D0\x05E9\x05B4\x05C1\x05D9\x05EA", false},
    {L"abc \x05E9\x05DC\x05D5\x05DD def", false},
    {L"\x05D0\x05D1 (12.5) \x05D2\x05D3!", false},                           // number, brackets
    {L"Page 12 \x05E2\x05DE\x05D5\x05D3 3 [\x05D0]", false},
    {L"fi \x05D0\x05D1 ffl", true}, // Latin ligatures in a run that is shaped
};

// Right-to-left words of one glyph per unit, drawn with spacing.
const wchar_t* const spaced_texts[] = {L"\x05E9\x05DC\x05D5\x05DD",
                                       L"\x05D0\x05D1\x05D2\x05D3\x05D4 \x05D5\x05D6"};
const int spacings[] = {7, -5, 1};

HFONT create(const wchar_t* face, const Variant& v)
{
    return CreateFontW(v.height, 0, 0, 0, v.weight, v.italic ? 1 : 0, 0, v.strike_out ? 1 : 0,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

void print_text(const wchar_t* text)
{
    for (const wchar_t* p = text; *p; ++p)
        std::printf(*p < 0x80 && *p > 0x20 ? "%c" : "\\u%04X", static_cast<unsigned>(*p));
}

std::vector<INT> measure(HDC dc, const wchar_t* text, int n, SIZE* size)
{
    std::vector<INT> extents(static_cast<std::size_t>(n));
    GetTextExtentExPointW(dc, text, n, 0, nullptr, extents.data(), size);
    return extents;
}

void print_extents(const char* what, const SIZE& size, const std::vector<INT>& extents)
{
    std::printf("%s %ld %ld extents", what, static_cast<long>(size.cx),
                static_cast<long>(size.cy));
    for (INT e : extents)
        std::printf(" %d", e);
    std::printf("\n");
}

// Every pixel that drawing changed, row by row.
void draw(HDC dc, const wchar_t* text, int n, int x, const INT* advances, int width,
          int height, COLORREF color)
{
    const BITMAPINFO info = dib_header(width, -height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        std::printf("no bitmap\n");
        return;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    constexpr std::uint32_t fill = 0xFFFFFFFF;
    auto* memory = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < width * height; ++i)
        memory[i] = fill;
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, x, 0, 0, nullptr, text, static_cast<UINT>(n), advances);
    GdiFlush();
    for (int y = 0; y < height; ++y) {
        bool any = false;
        for (int px = 0; px < width; ++px) {
            const std::uint32_t p = memory[static_cast<std::size_t>(y) * width + px];
            if (p == fill)
                continue;
            if (!any)
                std::printf("row %d", y);
            any = true;
            std::printf(" %d:%08lX", px, static_cast<unsigned long>(p));
        }
        if (any)
            std::printf("\n");
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
}

constexpr int MARGIN = 16;

// Room for the run whichever way it is measured: the margin and two ems a unit.
int bitmap_width(const Variant& v, int n)
{
    const int em = v.height < 0 ? -v.height : (v.height ? v.height : 16);
    return 2 * MARGIN + 2 * em * n;
}

void probe(HDC dc, const wchar_t* face, const Text& text, const Variant& v)
{
    std::printf("case ");
    print_text(face);
    std::printf(" h %d w %d s %d r %d t ", v.height, v.weight, v.strike_out, text.reshaped);
    print_text(text.text);
    std::printf("\n");
    HFONT font = create(face, v);
    HGDIOBJ old = SelectObject(dc, font);
    const int n = static_cast<int>(std::wcslen(text.text));
    SIZE size{};
    print_extents("size", size, measure(dc, text.text, n, &size));
    // Each character alone, summed: the run measured unshaped.
    std::vector<INT> alone(static_cast<std::size_t>(n));
    SIZE one{};
    INT total = 0;
    for (int i = 0; i < n; ++i) {
        total += measure(dc, text.text + i, 1, &one)[0];
        alone[static_cast<std::size_t>(i)] = total;
    }
    print_extents("alone", SIZE{total, size.cy}, alone);
    std::printf("pixels\n");
    draw(dc, text.text, n, MARGIN, nullptr, bitmap_width(v, n), size.cy, v.color);
    SelectObject(dc, old);
    DeleteObject(font);
}

// The caller's advances are in logical order, one per unit; the native
// build, as Windows, gives each its own character's cell, at the cell's
// right edge for right-to-left text. Wine hands them on unchanged to the
// glyphs it has put in visual order, each at the left of its cell (its
// ExtTextOutW, dlls/gdi32/text.c), so the DLL's side gives Wine the same
// cells reversed and moved by the spacing: the drawing Windows makes.
void probe_spaced(HDC dc, const wchar_t* face, const wchar_t* text, const Variant& v,
                  int spacing)
{
    std::printf("case spaced ");
    print_text(face);
    std::printf(" h %d w %d spacing %d t ", v.height, v.weight, spacing);
    print_text(text);
    std::printf("\n");
    HFONT font = create(face, v);
    HGDIOBJ old = SelectObject(dc, font);
    const int n = static_cast<int>(std::wcslen(text));
    SIZE size{};
    const std::vector<INT> extents = measure(dc, text, n, &size);
    std::vector<INT> advances(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        advances[static_cast<std::size_t>(i)] = extents[i] - (i ? extents[i - 1] : 0) + spacing;
    int x = MARGIN;
#ifdef _WIN32
    advances = std::vector<INT>(advances.rbegin(), advances.rend());
    x += spacing;
#endif
    print_extents("size", size, extents);
    std::printf("pixels\n");
    draw(dc, text, n, x, advances.data(), bitmap_width(v, n), size.cy, v.color);
    SelectObject(dc, old);
    DeleteObject(font);
}

} // namespace

int main()
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    for (const wchar_t* face : {L"DejaVu Sans", L"DejaVu Sans Condensed"}) {
        for (const Text& text : arabic_texts)
            for (const Variant& v : variants)
                probe(dc, face, text, v);
        for (const Text& text : hebrew_texts)
            for (const Variant& v : variants)
                probe(dc, face, text, v);
    }
    // Arabic only, and only the letters and Arabic-Indic digits: the face
    // has no Hebrew and no Persian digits.
    for (const Text& text : {arabic_texts[0], arabic_texts[2], arabic_texts[3], arabic_texts[4]})
        for (const Variant& v : {variants[0], variants[3], variants[5]})
            probe(dc, L"DejaVu Sans Mono", text, v);
    // Hebrew in a slanted face (the Oblique faces have no Arabic).
    const Variant oblique = {-32, 400, true, false, 0x000000};
    for (const Text& text : hebrew_texts)
        probe(dc, L"DejaVu Sans", text, oblique);
    for (const wchar_t* text : spaced_texts)
        for (const Variant& v : {variants[0], variants[2], variants[5]})
            for (int spacing : spacings)
                probe_spaced(dc, L"DejaVu Sans", text, v, spacing);
    DeleteDC(dc);
    return 0;
}
