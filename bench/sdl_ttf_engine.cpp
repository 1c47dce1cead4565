#include "bench/sdl_ttf_engine.h"

#include "bench/pixel_image.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <stdexcept>

void SdlFontDeleter::operator()(TTF_Font* font) const { TTF_CloseFont(font); }

void SdlSurfaceDeleter::operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }

void sdl_ttf_start()
{
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
}

SdlFont sdl_ttf_open(const FontFile& font, int ppem)
{
    SDL_RWops* source = SDL_RWFromConstMem(font.bytes.data(), static_cast<int>(font.bytes.size()));
    if (!source)
        throw std::runtime_error(std::string("SDL_RWFromConstMem: ") + SDL_GetError());
    // freesrc 1: the font closes the stream; the bytes stay with font.
    SdlFont opened(TTF_OpenFontIndexRW(source, 1, ppem, font.index));
    if (!opened)
        throw std::runtime_error(std::string("TTF_OpenFontIndexRW: ") + TTF_GetError());
    return opened;
}

SdlSurface sdl_ttf_draw(TTF_Font* font, const std::string& utf8, std::uint32_t color)
{
    const SDL_Color sdl_color{static_cast<Uint8>(color >> 16), static_cast<Uint8>(color >> 8),
                              static_cast<Uint8>(color), 255};
    return SdlSurface(TTF_RenderUTF8_Blended(font, utf8.c_str(), sdl_color));
}

bool sdl_surface_has_coverage(const SDL_Surface* surface)
{
    // Blended output is ARGB8888: bytes B, G, R, A on this machine.
    return surface && surface->format->format == SDL_PIXELFORMAT_ARGB8888 &&
           has_coverage(static_cast<const std::uint8_t*>(surface->pixels), surface->w,
                        surface->h, static_cast<std::size_t>(surface->pitch));
}
