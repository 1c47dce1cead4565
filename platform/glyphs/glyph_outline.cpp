#include "platform/glyphs/glyph_outline.h"

#include "platform/glyphs/ft_cache.h"

#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <algorithm>

namespace {

FT_Int32 load_flags(GlyphMode mode)
{
    return (mode == GlyphMode::mono ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT) | FT_LOAD_NO_BITMAP;
}

} // namespace

FT_GlyphSlot load_styled_outline(const FaceChoice& face, FT_UInt glyph, int ppem,
                                 GlyphMode mode, bool synthesise, FT_Int32 extra_flags)
{
    FT_Size size = lookup_size(face.source, ppem);
    if (!size || unless_out_of_memory(face.source, FT_Load_Glyph(size->face, glyph,
                                                                 load_flags(mode) | extra_flags)))
        return nullptr;
    FT_GlyphSlot slot = size->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    if (synthesise && face.synthetic_bold) {
        const FT_Pos strength = static_cast<FT_Pos>(ppem) * 64 / 24;
        FT_Outline_EmboldenXY(&slot->outline, strength, strength);
    }
    if (synthesise && face.synthetic_italic) {
        // x += y / 4 on the hinted outline; the advance stays.
        FT_Matrix shear = {0x10000, 0x4000, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
    }
    return slot;
}

int slot_advance(FT_GlyphSlot slot, GlyphMode mode)
{
    // Hinted advances are whole pixels; monochrome drawing rounds, measuring truncates.
    const FT_Pos x = slot->advance.x;
    return static_cast<int>(mode == GlyphMode::mono ? (x + 32) >> 6 : x >> 6);
}

bool render_outline_area(FT_GlyphSlot slot, GlyphMode mode, const GlyphArea& area,
                         std::vector<std::uint8_t>* pixels, GlyphImage* image)
{
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // In whole pixels of the outline's own plane (y up); area has y down.
    long right = (box.xMax + 63) >> 6;
    long top = (box.yMax + 63) >> 6;
    if (mode == GlyphMode::mono) {
        // A stroke hinted to no width on a pixel's edge still draws, by
        // dropout control, in the pixel above or right of the edge.
        right = std::max(right, (box.xMin >> 6) + 1);
        top = std::max(top, (box.yMin >> 6) + 1);
    }
    const long x0 = std::max<long>(box.xMin >> 6, area.x0);
    const long x1 = std::min<long>(right, area.x1);
    const long y0 = std::max<long>(box.yMin >> 6, -static_cast<long>(area.y1));
    const long y1 = std::min<long>(top, -static_cast<long>(area.y0));
    *image = GlyphImage{};
    image->advance = slot_advance(slot, mode);
    image->mono = mode == GlyphMode::mono;
    if (x0 >= x1 || y0 >= y1)
        return true;

    FT_Bitmap target;
    FT_Bitmap_Init(&target);
    target.width = static_cast<unsigned>(x1 - x0);
    target.rows = static_cast<unsigned>(y1 - y0);
    target.pitch = static_cast<int>(image->mono ? (target.width + 7) / 8 : target.width);
    target.pixel_mode = image->mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY;
    target.num_grays = 256;
    pixels->assign(static_cast<std::size_t>(target.pitch) * target.rows, 0);
    target.buffer = pixels->data();
    // Whole-pixel moves keep the coverage of every pixel as a full render has it.
    FT_Outline_Translate(&slot->outline, -x0 * 64, -y0 * 64);
    const FT_Error error = FT_Outline_Get_Bitmap(face_pool_library(), &slot->outline, &target);
    FT_Outline_Translate(&slot->outline, x0 * 64, y0 * 64);
    if (unless_out_of_memory(error))
        return false;
    image->buffer = pixels->data();
    image->pitch = target.pitch;
    image->width = static_cast<int>(target.width);
    image->rows = static_cast<int>(target.rows);
    image->left = static_cast<int>(x0);
    image->top = static_cast<int>(y1);
    return true;
}
