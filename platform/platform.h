// The Win32 operations the rasteriser and the entry point use. On Windows
// they are the system's own; elsewhere the stand-in layer in this folder
// provides them over FreeType, fontconfig and iconv, with the same names,
// arguments and results, so the callers are written once.
//
// Natively WCHAR is wchar_t holding one UTF-16 code unit, as on Windows.
#pragma once

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#else

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using INT = int;
using COLORREF = DWORD;
using WCHAR = wchar_t;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using LPCSTR = const char*;
using HANDLE = void*;
using HGDIOBJ = void*;

struct HWND__;
struct HDC__;
struct HFONT__;
struct HBITMAP__;
using HWND = HWND__*;
using HDC = HDC__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;

struct SIZE {
    LONG cx;
    LONG cy;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr int TRANSPARENT = 1;
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strike_out, DWORD char_set,
                  DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCWSTR face_name);

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int max_extent, INT* fit,
                           INT* extents, SIZE* size);

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD offset);

COLORREF SetTextColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* clip, LPCWSTR text,
                 UINT count, const INT* advances);
BOOL GdiFlush();

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source, int source_bytes,
                        LPWSTR target, int target_units);
DWORD GetLastError();
void SetLastError(DWORD error);

// Not Win32 operations, for tests: how many device contexts, fonts and
// bitmaps the calling thread has alive, so that they can prove a call released
// everything it acquired; and how many threads hold caches of their own, so
// that they can prove a thread that ended released them.
int platform_live_objects();
int platform_thread_caches();
// And the faces the process keeps open while no thread uses them, closed, so
// that what is left can be weighed against what ended threads left behind.
void platform_close_idle_faces();

// Not a Win32 operation: false when ExtTextOutW renders the glyphs of the
// font selected in dc only where the bitmap shows them (sizes too large to
// cache), so that a run drawn in pieces could differ from the run drawn whole.
BOOL platform_draws_alike_in_pieces(HDC dc);

// Not Win32 operations: the bitmap selected in dc filled lazily with value,
// as a little-endian pixel. Every pixel then reads as value to the drawing
// operations, but only the rows drawing reached since (and any between
// them) hold it in memory; the others are unspecified, and a caller that
// reads the bits reads only the rows platform_drawn_rows gives.
BOOL platform_fill_bitmap(HDC dc, DWORD value);

// The memory rows (in the order of the bits) first <= row < last that hold
// pixels in the lazily filled bitmap selected in dc, first == last when
// none do; FALSE when it was not filled lazily, every row holding pixels.
BOOL platform_drawn_rows(HDC dc, int* first, int* last);

// Not a Win32 operation: a top-down bitmap of one byte per pixel, which
// holds only byte channel (0 blue, 1 green, 2 red) of the pixels a 32-bit
// DIB section would hold: ExtTextOutW's grey blend works channel by channel,
// so that byte is the same as the DIB's. Fill values, and the pixel values
// drawing reads, are 32-bit pixels as for a DIB; only their channel counts.
HBITMAP platform_create_sample_plane(int width, int height, int channel, void** bits);

#endif
