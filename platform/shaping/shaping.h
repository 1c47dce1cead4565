// Shaping: runs with right-to-left or joining characters, ordered by FriBidi, shaped by HarfBuzz.
//
// They are laid out as Windows' script processing lays them out for the
// measuring and drawing calls: the bidirectional algorithm over the run (a
// left-to-right paragraph), each directional item shaped in its face, the
// glyphs in visual order.
#pragma once

#include "platform/base/base.h"
#include "platform/glyphs/glyphs.h"

#include <cstdint>
#include <vector>

// The cheap test, made before anything else: true only for runs with a
// character of a right-to-left or joining script, or a bidirectional control.
bool run_needs_shaping(const WCHAR* text, int n);

struct ShapedGlyph {
    const FaceChoice* face;
    FT_UInt glyph;
};

// Units [first, first + units) that shaping keeps together, drawn by the
// glyphs [first_glyph, first_glyph + glyphs).
struct ShapedCluster {
    int first;
    int units;
    int first_glyph;
    int glyphs;
    bool right_to_left;
    // The sum of its glyphs' advances, as the measuring call counts them.
    int width;
};

// Clusters and their glyphs in visual order, left to right.
struct ShapedRun {
    std::vector<ShapedGlyph> glyphs;
    std::vector<ShapedCluster> clusters;
};

// False when memory gives out or the run is not for shaping (a vertical
// font); the run is then laid out unshaped.
bool shape_run(const FontRecord& font, const WCHAR* text, int n, ShapedRun* run);

// The measuring call's cumulative extents per unit, in logical order: each
// cluster's width shared among its letters. False when one leaves INT.
bool shaped_extents(const ShapedRun& run, const WCHAR* text, int n, INT* extents);

// Each glyph's pen relative to the run's start, in the order of
// ShapedRun::glyphs, and the pen after the run.
struct GlyphPens {
    std::vector<std::int64_t> pens;
    std::int64_t end = 0;
};

// Without advances each glyph moves the pen by its own advance as drawing
// loads it (own_advances). With the caller's per-unit advances, a cluster's
// cell is the sum of its units' advances, and its glyphs sit at the cell's
// leading edge: the left one left to right, the right one right to left.
void place_shaped(const ShapedRun& run, const std::vector<int>& own_advances,
                  const INT* advances, GlyphPens* pens);

// The glyphs' own advances as drawing loads them, the font's rules applied.
// A glyph without an image advances 0.
void drawn_advances(const FontRecord& font, const ShapedRun& run, std::vector<int>* advances,
                    std::vector<std::uint8_t>* scratch);
