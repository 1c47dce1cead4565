#include "platform/glyphs/strike_glyphs.h"

#include "platform/base/base.h"
#include "platform/glyphs/ft_cache.h"
#include "platform/glyphs/glyph_store.h"
#include "platform/glyphs/kept_glyph.h"
#include "platform/glyphs/strike_scale.h"

#include <algorithm>

namespace {

// The smallest strike at least ppem high, else the largest.
int choose_strike(FT_Face face, int ppem)
{
    int best = -1;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        const FT_Pos size = face->available_sizes[i].y_ppem;
        if (best < 0) {
            best = i;
            continue;
        }
        const FT_Pos best_size = face->available_sizes[best].y_ppem;
        const bool fits = size >= ppem * 64;
        const bool best_fits = best_size >= ppem * 64;
        if ((fits && (!best_fits || size < best_size)) || (!fits && !best_fits && size > best_size))
            best = i;
    }
    return best;
}

struct LoadedStrike {
    StrikeBitmap bitmap;
    double scale;
    int advance;
};

bool load_strike(const FaceChoice& face, FT_UInt glyph, int ppem, LoadedStrike* out)
{
    FT_Face ft = lookup_face(face.source);
    if (!ft)
        return false;
    const int strike = choose_strike(ft, ppem);
    if (strike < 0)
        return false;
    const FT_Bitmap_Size chosen = ft->available_sizes[strike];
    FT_Size size = lookup_strike_size(face.source, chosen.x_ppem, chosen.y_ppem);
    if (!size || unless_out_of_memory(face.source, FT_Load_Glyph(size->face, glyph, FT_LOAD_COLOR)))
        return false;
    const FT_GlyphSlot slot = size->face->glyph;
    const FT_Pos strike_ppem = chosen.y_ppem;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP || strike_ppem <= 0)
        return false;
    StrikeFormat format;
    switch (slot->bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: format = StrikeFormat::mono; break;
    case FT_PIXEL_MODE_GRAY: format = StrikeFormat::grey; break;
    case FT_PIXEL_MODE_BGRA: format = StrikeFormat::bgra; break;
    default: return false;
    }
    out->bitmap = {slot->bitmap.buffer, slot->bitmap.pitch,
                   static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows),
                   slot->bitmap_left, slot->bitmap_top, format};
    out->scale = ppem * 64.0 / static_cast<double>(strike_ppem);
    out->advance = static_cast<int>((slot->advance.x * ppem + strike_ppem / 2) / strike_ppem);
    return true;
}

void describe(GlyphImage* image, const std::uint8_t* buffer, const ScaledBox& box, int advance)
{
    *image = GlyphImage{};
    image->advance = advance;
    const int width = box.x1 - box.x0;
    const int rows = box.y1 - box.y0;
    if (width <= 0 || rows <= 0)
        return;
    image->buffer = buffer;
    image->pitch = width;
    image->width = width;
    image->rows = rows;
    image->left = box.x0;
    image->top = -box.y0;
}

} // namespace

bool strike_glyph_image(const FaceChoice& face, FT_UInt glyph, int ppem, const GlyphArea* area,
                        GlyphImage* image, std::vector<std::uint8_t>* scratch)
{
    if (ppem <= CACHED_PPEM_MAX) {
        const StoredGlyphKey key{face.source, glyph, ppem, VARIANT_STRIKE};
        return kept_image(key, image, [&](GlyphImage* fresh) {
            LoadedStrike strike;
            if (!load_strike(face, glyph, ppem, &strike))
                return false;
            const ScaledBox box = scaled_box(strike.bitmap, strike.scale);
            const int width = std::max(box.x1 - box.x0, 0);
            const int rows = std::max(box.y1 - box.y0, 0);
            scratch->resize(static_cast<std::size_t>(width) * rows);
            scale_strike(strike.bitmap, strike.scale, box, scratch->data());
            ++cache_stats.own_renders;
            *fresh = GlyphImage{};
            fresh->advance = strike.advance;
            fresh->pitch = fresh->width = width;
            fresh->rows = rows;
            fresh->left = box.x0;
            fresh->top = -box.y0;
            fresh->buffer = width > 0 && rows > 0 ? scratch->data() : nullptr;
            return true;
        });
    }
    // Too large to keep: only the visible part is scaled.
    LoadedStrike strike;
    if (!load_strike(face, glyph, ppem, &strike))
        return false;
    ScaledBox box = scaled_box(strike.bitmap, strike.scale);
    if (!area) {
        describe(image, nullptr, {0, 0, 0, 0}, strike.advance);
        return true;
    }
    box = {std::max(box.x0, area->x0), std::max(box.y0, area->y0), std::min(box.x1, area->x1),
           std::min(box.y1, area->y1)};
    if (box.x1 <= box.x0 || box.y1 <= box.y0) {
        describe(image, nullptr, box, strike.advance);
        return true;
    }
    scratch->resize(static_cast<std::size_t>(box.x1 - box.x0) * (box.y1 - box.y0));
    scale_strike(strike.bitmap, strike.scale, box, scratch->data());
    ++cache_stats.own_renders;
    describe(image, scratch->data(), box, strike.advance);
    return true;
}
