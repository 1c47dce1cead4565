#include "platform/shaping/segment_shape.h"

#include "platform/shaping/shaping_faces.h"

#include <algorithm>
#include <memory>

namespace {

using BufferPointer = std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)>;

// The script of the segment's first character that has one.
hb_script_t segment_script(const RunText& text, const Segment& segment)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    for (int k = segment.first; k < segment.first + segment.count; ++k) {
        const hb_script_t script = hb_unicode_script(unicode, text.code_points[k]);
        if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED &&
            script != HB_SCRIPT_UNKNOWN)
            return script;
    }
    return HB_SCRIPT_COMMON;
}

} // namespace

bool shape_segment(const RunText& text, const Segment& segment, ShapedRun* run)
{
    hb_font_t* font = shaping_font(segment.face->source);
    if (!font)
        return false;
    BufferPointer buffer(hb_buffer_create(), hb_buffer_destroy);
    hb_buffer_add_utf32(buffer.get(), text.code_points.data(),
                        static_cast<int>(text.code_points.size()),
                        static_cast<unsigned>(segment.first), segment.count);
    hb_buffer_set_direction(buffer.get(),
                            segment.right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer.get(), segment_script(text, segment));
    // The script's default language system, whatever the process's locale.
    hb_buffer_set_language(buffer.get(), hb_language_from_string("und", -1));
    // Bidirectional controls and joiners draw nothing and take no room.
    hb_buffer_set_flags(buffer.get(), HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    hb_shape(font, buffer.get(), nullptr, 0);
    if (!hb_buffer_allocation_successful(buffer.get()))
        return false;

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
    // A cluster ends where the next one in logical order starts.
    std::vector<int> starts;
    starts.reserve(count);
    for (unsigned g = 0; g < count; ++g)
        starts.push_back(static_cast<int>(info[g].cluster));
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    const int segment_end = segment.first + segment.count;

    for (unsigned g = 0; g < count;) {
        unsigned next = g + 1;
        while (next < count && info[next].cluster == info[g].cluster)
            ++next;
        const int first_cp = static_cast<int>(info[g].cluster);
        const auto later = std::upper_bound(starts.begin(), starts.end(), first_cp);
        const int end_cp = later == starts.end() ? segment_end : *later;
        ShapedCluster cluster{};
        cluster.first = text.unit_of[first_cp];
        cluster.units = text.unit_of[end_cp] - cluster.first;
        cluster.first_glyph = static_cast<int>(run->glyphs.size());
        cluster.glyphs = static_cast<int>(next - g);
        cluster.right_to_left = segment.right_to_left;
        // Visual order within the cluster too: a right-to-left letter's marks
        // come before it, at its pen, as the faces draw them.
        for (unsigned k = g; k < next; ++k)
            run->glyphs.push_back({segment.face, info[k].codepoint});
        run->clusters.push_back(cluster);
        g = next;
    }
    return true;
}
