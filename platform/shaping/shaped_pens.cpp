// Pens for a shaped run, with the glyphs' own advances or the caller's
// per-unit ones applied to clusters.
#include "platform/shaping/shaping.h"

#include "platform/runs/runs.h"

void place_shaped(const ShapedRun& run, const std::vector<int>& own_advances,
                  const INT* advances, GlyphPens* pens)
{
    pens->pens.assign(run.glyphs.size(), 0);
    std::int64_t pen = 0;
    for (const ShapedCluster& cluster : run.clusters) {
        std::int64_t own = 0;
        for (int g = 0; g < cluster.glyphs; ++g)
            own += own_advances[static_cast<std::size_t>(cluster.first_glyph + g)];
        std::int64_t cell = own;
        if (advances) {
            cell = 0;
            for (int u = 0; u < cluster.units; ++u)
                cell += advances[cluster.first + u];
        }
        // A right-to-left cluster's leading edge is its right one.
        std::int64_t glyph_pen = pen + (cluster.right_to_left ? cell - own : 0);
        for (int g = 0; g < cluster.glyphs; ++g) {
            const auto at = static_cast<std::size_t>(cluster.first_glyph + g);
            pens->pens[at] = glyph_pen;
            glyph_pen += own_advances[at];
        }
        pen += cell;
    }
    pens->end = pen;
}

void drawn_advances(const FontRecord& font, const ShapedRun& run, std::vector<int>* advances,
                    std::vector<std::uint8_t>* scratch)
{
    advances->assign(run.glyphs.size(), 0);
    for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
        const ShapedGlyph& glyph = run.glyphs[g];
        const CharGlyph c{glyph.face, glyph.glyph, 1, 0, false};
        GlyphImage image;
        if (char_image(font, c, glyph_mode(*glyph.face, font.ppem), nullptr, &image,
                       scratch))
            (*advances)[g] = char_advance(font, *glyph.face, image.advance);
    }
}
