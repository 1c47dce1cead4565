// A run cut into the segments shaping takes: bidirectional items, then the
// face each character resolves to (fallbacks included) and its script.
#include "platform/shaping/shaping.h"

#include "platform/runs/runs.h"
#include "platform/shaping/bidi_items.h"
#include "platform/shaping/segment_shape.h"

#include <hb.h>

#include <algorithm>

namespace {

// The face of each code point, as the plain path resolves its characters.
std::vector<const FaceChoice*> code_point_faces(const FontRecord& font, const WCHAR* text,
                                                int n, const RunText& run_text)
{
    std::vector<const FaceChoice*> faces(run_text.code_points.size(), font.face);
    const FaceChoice* previous = nullptr;
    std::size_t k = 0;
    for (int i = 0; i < n;) {
        const CharGlyph c = resolve_char(font, text, n, i, &previous);
        const FaceChoice* face = c.face ? c.face : (previous ? previous : font.face);
        const int end = i + c.units;
        while (k < faces.size() && run_text.unit_of[k] < end)
            faces[k++] = face;
        i = end;
    }
    return faces;
}

hb_script_t own_script(std::uint32_t code_point)
{
    const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), code_point);
    return script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN ? HB_SCRIPT_COMMON
                                                                        : script;
}

// The item's segments in visual order.
void item_segments(const BidiItem& item, const RunText& text,
                   const std::vector<const FaceChoice*>& faces, std::vector<Segment>* segments)
{
    const std::size_t first_segment = segments->size();
    Segment current{item.first, 0, item.right_to_left, faces[item.first]};
    hb_script_t script = HB_SCRIPT_COMMON;
    for (int k = item.first; k < item.first + item.count; ++k) {
        const hb_script_t own = own_script(text.code_points[k]);
        const bool new_script = own != HB_SCRIPT_COMMON && script != HB_SCRIPT_COMMON &&
                                own != script;
        if (current.count > 0 && (faces[k] != current.face || new_script)) {
            segments->push_back(current);
            current = {k, 0, item.right_to_left, faces[k]};
            script = HB_SCRIPT_COMMON;
        }
        if (own != HB_SCRIPT_COMMON)
            script = own;
        ++current.count;
    }
    segments->push_back(current);
    if (item.right_to_left)
        std::reverse(segments->begin() + static_cast<std::ptrdiff_t>(first_segment),
                     segments->end());
}

int glyph_width(const FontRecord& font, const ShapedGlyph& glyph,
                std::vector<std::uint8_t>* scratch)
{
    const CharGlyph c{glyph.face, glyph.glyph, 1, 0, false};
    GlyphImage image;
    if (!char_image(font, c, GlyphMode::grey, nullptr, &image, scratch))
        return 0;
    return char_advance(font, *glyph.face, image.advance);
}

} // namespace

bool shape_run(const FontRecord& font, const WCHAR* text, int n, ShapedRun* run)
{
    run->glyphs.clear();
    run->clusters.clear();
    // Turned glyphs keep the plain path's order.
    if (font.vertical || n <= 0)
        return false;
    RunText run_text;
    read_run_text(text, n, &run_text);
    std::vector<BidiItem> items;
    if (!bidi_items(run_text, &items))
        return false;
    const std::vector<const FaceChoice*> faces = code_point_faces(font, text, n, run_text);
    std::vector<Segment> segments;
    for (const BidiItem& item : items)
        item_segments(item, run_text, faces, &segments);
    for (const Segment& segment : segments)
        if (!shape_segment(run_text, segment, run))
            return false;
    std::vector<std::uint8_t> scratch;
    for (ShapedCluster& cluster : run->clusters)
        for (int g = 0; g < cluster.glyphs; ++g)
            cluster.width += glyph_width(font, run->glyphs[cluster.first_glyph + g], &scratch);
    return true;
}
