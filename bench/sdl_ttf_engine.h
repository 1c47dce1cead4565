// SDL2_ttf as a reference: the font opened once from a memory copy of the file.
#pragma once

#include "bench/font_files.h"

#include <cstdint>
#include <memory>
#include <string>

struct _TTF_Font;
struct SDL_Surface;

struct SdlFontDeleter {
    void operator()(_TTF_Font* font) const;
};
using SdlFont = std::unique_ptr<_TTF_Font, SdlFontDeleter>;

struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* surface) const;
};
using SdlSurface = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;

// Starts SDL2_ttf once per process; throws std::runtime_error when it cannot.
void sdl_ttf_start();

// At ppem pixels per em (SDL2_ttf's point size at its default 72 dpi).
// font must outlive the result. Throws std::runtime_error on failure.
SdlFont sdl_ttf_open(const FontFile& font, int ppem);

// TTF_RenderUTF8_Blended; color is 0x00RRGGBB. Null when it fails.
SdlSurface sdl_ttf_draw(_TTF_Font* font, const std::string& utf8, std::uint32_t color);

// True when the surface's pixels have a non-zero alpha somewhere.
bool sdl_surface_has_coverage(const SDL_Surface* surface);
