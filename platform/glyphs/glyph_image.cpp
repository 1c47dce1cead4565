// Which source serves a glyph: plain glyphs of cacheable sizes come from
// FreeType's small-bitmap cache (or its image cache for large bitmaps),
// synthetic styles from our store, anything larger is rendered where it can
// be seen and kept nowhere.
#include "platform/glyphs/glyph_image.h"

#include "platform/base/base.h"
#include "platform/glyphs/ft_cache.h"
#include "platform/glyphs/glyph_outline.h"
#include "platform/glyphs/glyph_store.h"
#include "platform/glyphs/strike_glyphs.h"

#include FT_GASP_H
#include FT_GLYPH_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

namespace {

FT_Int32 render_flags(GlyphMode mode)
{
    return (mode == GlyphMode::mono ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT) | FT_LOAD_RENDER;
}

FTC_ImageTypeRec image_type(const FaceChoice& face, int ppem, GlyphMode mode)
{
    FTC_ImageTypeRec type{};
    type.face_id = face.source;
    type.width = static_cast<FT_UInt>(ppem);
    type.height = static_cast<FT_UInt>(ppem);
    type.flags = render_flags(mode);
    return type;
}

bool drawable_format(int pixel_mode)
{
    return pixel_mode == FT_PIXEL_MODE_GRAY || pixel_mode == FT_PIXEL_MODE_MONO;
}

// False when the small-bitmap cache cannot hold the glyph. The memo keeps
// the node, so no hold is needed.
bool sbit_image(FtCache& cache, const FaceChoice& face, FT_UInt glyph, int ppem,
                GlyphMode mode, GlyphImage* image)
{
    if (const GlyphImage* kept = find_memo_image(cache.sbit_memo, face.source, glyph, ppem, mode)) {
        *image = *kept;
        return true;
    }
    FTC_ImageTypeRec type = image_type(face, ppem, mode);
    FTC_SBit sbit = nullptr;
    FTC_Node node = nullptr;
    if (FTC_SBitCache_Lookup(cache.sbits, &type, glyph, &sbit, &node))
        return false;
    // FreeType marks a glyph too large for 8-bit metrics with width 255, height 0.
    if (!sbit->buffer && sbit->width == 255 && sbit->height == 0) {
        FTC_Node_Unref(node, cache.manager);
        return false;
    }
    const bool drawable = sbit->buffer && drawable_format(sbit->format);
    // xadvance is rounded; hinted advances are whole pixels, so it equals
    // the truncated advance that measuring uses.
    *image = GlyphImage{drawable ? sbit->buffer : nullptr, sbit->pitch, sbit->width,
                        sbit->height, sbit->left, sbit->top,
                        sbit->format == FT_PIXEL_MODE_MONO, sbit->xadvance};
    *image = keep_memo_image(cache.sbit_memo, cache.manager, face.source, glyph, ppem, mode, node,
                             *image);
    return true;
}

bool cached_image(FtCache& cache, const FaceChoice& face, FT_UInt glyph, int ppem,
                  GlyphMode mode, GlyphImage* image, GlyphHold* hold)
{
    FTC_ImageTypeRec type = image_type(face, ppem, mode);
    FT_Glyph ft_glyph = nullptr;
    FTC_Node node = nullptr;
    if (FTC_ImageCache_Lookup(cache.images, &type, glyph, &ft_glyph, &node))
        return false;
    hold->release();
    hold->node = node;
    hold->manager = cache.manager;
    if (ft_glyph->format != FT_GLYPH_FORMAT_BITMAP)
        return false;
    const auto* bitmap_glyph = reinterpret_cast<const FT_BitmapGlyphRec*>(ft_glyph);
    const FT_Bitmap& bitmap = bitmap_glyph->bitmap;
    // FT_Glyph advances are 16.16.
    const FT_Pos x = ft_glyph->advance.x;
    const int advance = static_cast<int>(mode == GlyphMode::mono ? (x + 0x8000) >> 16 : x >> 16);
    const bool drawable = bitmap.buffer && drawable_format(bitmap.pixel_mode);
    *image = GlyphImage{drawable ? bitmap.buffer : nullptr,
                        bitmap.pitch,
                        static_cast<int>(bitmap.width),
                        static_cast<int>(bitmap.rows),
                        bitmap_glyph->left,
                        bitmap_glyph->top,
                        bitmap.pixel_mode == FT_PIXEL_MODE_MONO,
                        advance};
    return true;
}

unsigned style_variant(const FaceChoice& face, GlyphMode mode)
{
    return (mode == GlyphMode::mono ? 1u : 0u) | (face.synthetic_bold ? 2u : 0u) |
           (face.synthetic_italic ? 4u : 0u);
}

bool synthetic_image(const FaceChoice& face, FT_UInt glyph, int ppem, GlyphMode mode,
                     GlyphImage* image)
{
    const StoredGlyphKey key{face.source, glyph, ppem, style_variant(face, mode)};
    const StoredGlyph* stored = find_stored_glyph(key);
    if (!stored) {
        FT_GlyphSlot slot = load_styled_outline(face, glyph, ppem, mode, true);
        if (!slot || FT_Render_Glyph(slot, mode == GlyphMode::mono ? FT_RENDER_MODE_MONO
                                                                   : FT_RENDER_MODE_NORMAL))
            return false;
        const FT_Bitmap& bitmap = slot->bitmap;
        StoredGlyph copy{};
        copy.pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
        copy.width = static_cast<int>(bitmap.width);
        copy.rows = static_cast<int>(bitmap.rows);
        copy.left = slot->bitmap_left;
        copy.top = slot->bitmap_top;
        copy.mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        copy.advance = slot_advance(slot, mode);
        if (bitmap.buffer && drawable_format(bitmap.pixel_mode)) {
            const std::size_t bytes = static_cast<std::size_t>(copy.pitch) * copy.rows;
            copy.pixels.assign(bitmap.buffer, bitmap.buffer + bytes);
        }
        ++cache_stats.own_renders;
        stored = store_glyph(key, std::move(copy));
        if (!stored)
            return false;
    }
    *image = stored_image(*stored);
    return true;
}

// Bilevel glyphs as GDI renders them: the hinted outline into a box of the
// whole pixels around its control box, where FreeType's own monochrome
// render rounds the box and sets a few pixels apart at the edges of strokes.
bool mono_image(const FaceChoice& face, FT_UInt glyph, int ppem, GlyphImage* image)
{
    const StoredGlyphKey key{face.source, glyph, ppem, style_variant(face, GlyphMode::mono)};
    const StoredGlyph* stored = find_stored_glyph(key);
    if (!stored) {
        FtCache* cache = ft_cache();
        FT_GlyphSlot slot =
            cache ? load_styled_outline(face, glyph, ppem, GlyphMode::mono, false) : nullptr;
        if (!slot)
            return false;
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        box.xMin &= -64;
        box.yMin &= -64;
        box.xMax = (box.xMax + 63) & -64;
        box.yMax = (box.yMax + 63) & -64;
        StoredGlyph copy{};
        copy.width = static_cast<int>((box.xMax - box.xMin) >> 6);
        copy.rows = static_cast<int>((box.yMax - box.yMin) >> 6);
        copy.pitch = (copy.width + 7) / 8;
        copy.left = static_cast<int>(box.xMin >> 6);
        copy.top = static_cast<int>(box.yMax >> 6);
        copy.mono = true;
        copy.advance = slot_advance(slot, GlyphMode::mono);
        if (copy.width > 0 && copy.rows > 0) {
            copy.pixels.assign(static_cast<std::size_t>(copy.pitch) * copy.rows, 0);
            FT_Bitmap target;
            FT_Bitmap_Init(&target);
            target.width = static_cast<unsigned>(copy.width);
            target.rows = static_cast<unsigned>(copy.rows);
            target.pitch = copy.pitch;
            target.pixel_mode = FT_PIXEL_MODE_MONO;
            target.buffer = copy.pixels.data();
            FT_Outline_Translate(&slot->outline, -box.xMin, -box.yMin);
            if (FT_Outline_Get_Bitmap(cache->library, &slot->outline, &target))
                return false;
        }
        ++cache_stats.own_renders;
        stored = store_glyph(key, std::move(copy));
        if (!stored)
            return false;
    }
    *image = stored_image(*stored);
    return true;
}

bool uncached_image(const FaceChoice& face, FT_UInt glyph, int ppem, GlyphMode mode,
                    const GlyphArea* area, GlyphImage* image, std::vector<std::uint8_t>* scratch)
{
    FT_GlyphSlot slot = load_styled_outline(face, glyph, ppem, mode, true);
    if (!slot)
        return false;
    if (!area) {
        *image = GlyphImage{};
        image->advance = slot_advance(slot, mode);
        return true;
    }
    ++cache_stats.own_renders;
    return render_outline_area(slot, mode, *area, scratch, image);
}

} // namespace

bool glyph_image(const FaceChoice& face, FT_UInt glyph, int ppem, GlyphMode mode,
                 const GlyphArea* area, GlyphImage* image, GlyphHold* hold,
                 std::vector<std::uint8_t>* scratch)
{
    if (!face.source->tables.scalable)
        return strike_glyph_image(face, glyph, ppem, area, image, scratch);
    if (ppem > CACHED_PPEM_MAX)
        return uncached_image(face, glyph, ppem, mode, area, image, scratch);
    if (face.synthetic_bold || face.synthetic_italic)
        return synthetic_image(face, glyph, ppem, mode, image);
    if (mode == GlyphMode::mono && mono_image(face, glyph, ppem, image))
        return true;
    FtCache* cache = ft_cache();
    if (!cache)
        return false;
    if (ppem <= SBIT_PPEM_MAX && sbit_image(*cache, face, glyph, ppem, mode, image))
        return true;
    return cached_image(*cache, face, glyph, ppem, mode, image, hold);
}

GlyphMode glyph_mode(const FaceChoice& face, int ppem)
{
    FaceSource* source = face.source;
    if (face.synthetic_bold || face.synthetic_italic || !source->tables.scalable)
        return GlyphMode::grey;
    // ppem is at most 65535 here, so 2 * ppem + 1 fits.
    const int memo = source->gasp_memo.load(std::memory_order_relaxed);
    bool mono = memo & 1;
    if (memo >> 1 != ppem) {
        FT_Face ft = lookup_face(source);
        const FT_Int gasp = ft ? FT_Get_Gasp(ft, static_cast<FT_UInt>(ppem)) : FT_GASP_NO_TABLE;
        mono = gasp != FT_GASP_NO_TABLE && !(gasp & FT_GASP_DO_GRAY);
        source->gasp_memo.store(2 * ppem + (mono ? 1 : 0), std::memory_order_relaxed);
    }
    return mono ? GlyphMode::mono : GlyphMode::grey;
}
