// Which source serves a glyph: glyphs of cacheable sizes come from the
// thread's memo, else the process's store, else are rendered (by FreeType for
// plain glyphs, by us for synthetic styles and bilevel glyphs) and stored;
// anything larger is rendered where it can be seen and kept nowhere.
#include "platform/glyphs/glyph_image.h"

#include "platform/base/base.h"
#include "platform/glyphs/ft_cache.h"
#include "platform/glyphs/glyph_outline.h"
#include "platform/glyphs/glyph_store.h"
#include "platform/glyphs/kept_glyph.h"
#include "platform/glyphs/strike_glyphs.h"

#include FT_GASP_H
#include FT_GLYPH_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

namespace {

// FreeType's small-bitmap cache served these sizes, with advances rounded;
// above them its image cache, with the mode's advances. Hinted advances are
// whole pixels, so both agree, but the rule is kept as it was drawn.
constexpr int SBIT_PPEM_MAX = 100;

FT_Int32 render_flags(GlyphMode mode)
{
    return (mode == GlyphMode::mono ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT) | FT_LOAD_RENDER;
}

bool drawable_format(int pixel_mode)
{
    return pixel_mode == FT_PIXEL_MODE_GRAY || pixel_mode == FT_PIXEL_MODE_MONO;
}

bool fits_char(long v)
{
    return v >= -128 && v <= 127;
}

// What the small-bitmap cache could hold: 8-bit metrics.
bool small_bitmap(const FT_GlyphSlot slot, long x_advance, long y_advance)
{
    const FT_Bitmap& bitmap = slot->bitmap;
    return bitmap.rows <= 255 && bitmap.width <= 255 && fits_char(bitmap.pitch) &&
           fits_char(slot->bitmap_left) && fits_char(slot->bitmap_top) &&
           fits_char(x_advance) && fits_char(y_advance);
}

// The slot's rendered bitmap; points into the slot.
GlyphImage slot_image(FT_GlyphSlot slot, int advance)
{
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool drawable = bitmap.buffer && drawable_format(bitmap.pixel_mode);
    return GlyphImage{drawable ? bitmap.buffer : nullptr,
                      bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch,
                      static_cast<int>(bitmap.width),
                      static_cast<int>(bitmap.rows),
                      slot->bitmap_left,
                      slot->bitmap_top,
                      bitmap.pixel_mode == FT_PIXEL_MODE_MONO,
                      advance};
}

// The glyph rendered by FreeType as its caches rendered it; image points
// into the face's slot, valid until the next load from the face.
bool freetype_render(const FaceChoice& face, FT_UInt glyph, int ppem, GlyphMode mode,
                     GlyphImage* image)
{
    FT_Size size = lookup_size(face.source, ppem);
    if (!size ||
        unless_out_of_memory(face.source, FT_Load_Glyph(size->face, glyph, render_flags(mode))))
        return false;
    const FT_GlyphSlot slot = size->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP)
        return false;
    const long x_rounded = (slot->advance.x + 32) >> 6;
    const long y_rounded = (slot->advance.y + 32) >> 6;
    const int advance = ppem <= SBIT_PPEM_MAX && small_bitmap(slot, x_rounded, y_rounded)
                            ? static_cast<int>(x_rounded)
                            : slot_advance(slot, mode);
    *image = slot_image(slot, advance);
    return true;
}

unsigned style_variant(const FaceChoice& face, GlyphMode mode)
{
    return (mode == GlyphMode::mono ? VARIANT_MONO : 0u) |
           (face.synthetic_bold ? VARIANT_BOLD : 0u) | (face.synthetic_italic ? VARIANT_ITALIC : 0u);
}

bool synthetic_render(const FaceChoice& face, FT_UInt glyph, int ppem, GlyphMode mode,
                      GlyphImage* image)
{
    FT_GlyphSlot slot = load_styled_outline(face, glyph, ppem, mode, true);
    if (!slot || unless_out_of_memory(face.source, FT_Render_Glyph(
                     slot, mode == GlyphMode::mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL)))
        return false;
    *image = slot_image(slot, slot_advance(slot, mode));
    ++cache_stats.own_renders;
    return true;
}

// Bilevel glyphs as GDI renders them: the hinted outline into a box of the
// whole pixels around its control box, where FreeType's own monochrome
// render rounds the box and sets a few pixels apart at the edges of strokes.
bool mono_render(const FaceChoice& face, FT_UInt glyph, int ppem, GlyphImage* image,
                 std::vector<std::uint8_t>* pixels)
{
    FT_GlyphSlot slot = load_styled_outline(face, glyph, ppem, GlyphMode::mono, false);
    if (!slot)
        return false;
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    box.xMin &= -64;
    box.yMin &= -64;
    box.xMax = (box.xMax + 63) & -64;
    box.yMax = (box.yMax + 63) & -64;
    *image = GlyphImage{};
    image->width = static_cast<int>((box.xMax - box.xMin) >> 6);
    image->rows = static_cast<int>((box.yMax - box.yMin) >> 6);
    image->pitch = (image->width + 7) / 8;
    image->left = static_cast<int>(box.xMin >> 6);
    image->top = static_cast<int>(box.yMax >> 6);
    image->mono = true;
    image->advance = slot_advance(slot, GlyphMode::mono);
    if (image->width > 0 && image->rows > 0) {
        pixels->assign(static_cast<std::size_t>(image->pitch) * image->rows, 0);
        FT_Bitmap target;
        FT_Bitmap_Init(&target);
        target.width = static_cast<unsigned>(image->width);
        target.rows = static_cast<unsigned>(image->rows);
        target.pitch = image->pitch;
        target.pixel_mode = FT_PIXEL_MODE_MONO;
        target.buffer = pixels->data();
        FT_Outline_Translate(&slot->outline, -box.xMin, -box.yMin);
        const FT_Error error =
            FT_Outline_Get_Bitmap(face_pool_library(), &slot->outline, &target);
        if (unless_out_of_memory(face.source, error))
            return false;
        image->buffer = pixels->data();
    }
    ++cache_stats.own_renders;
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
                 const GlyphArea* area, GlyphImage* image, std::vector<std::uint8_t>* scratch)
{
    if (!face.source->tables.scalable)
        return strike_glyph_image(face, glyph, ppem, area, image, scratch);
    if (ppem > CACHED_PPEM_MAX)
        return uncached_image(face, glyph, ppem, mode, area, image, scratch);
    const StoredGlyphKey key{face.source, glyph, ppem, style_variant(face, mode)};
    if (face.synthetic_bold || face.synthetic_italic)
        return kept_image(key, image, [&](GlyphImage* fresh) {
            return synthetic_render(face, glyph, ppem, mode, fresh);
        });
    if (mode == GlyphMode::mono && kept_image(key, image, [&](GlyphImage* fresh) {
            return mono_render(face, glyph, ppem, fresh, scratch);
        }))
        return true;
    const StoredGlyphKey plain{face.source, glyph, ppem, key.variant | VARIANT_FREETYPE};
    return kept_image(plain, image, [&](GlyphImage* fresh) {
        return freetype_render(face, glyph, ppem, mode, fresh);
    });
}

GlyphMode glyph_mode(const FaceChoice& face, int ppem)
{
    FaceSource* source = face.source;
    if (face.synthetic_bold || face.synthetic_italic || !source->tables.scalable)
        return GlyphMode::grey;
    return gasp_mono(source, ppem) ? GlyphMode::mono : GlyphMode::grey;
}
