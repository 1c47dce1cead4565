// Where each character of a run lands: its glyph, its pen and the columns its
// ink can reach, relative to the run's start. A run drawn again, as the bands
// of one picture are, takes the characters whose ink reaches the clip without
// looking the others up.
#pragma once

#include "platform/base/base.h"
#include "platform/glyphs/glyphs.h"

#include <cstdint>
#include <limits>
#include <vector>

struct PlacedChar {
    const FaceChoice* face; // null: nothing to draw
    FT_UInt glyph;
    GlyphMode mode;
    // Drawn turned, by a vertical font.
    bool turned;
    std::int64_t pen;
    // Ink columns [ink_x0, ink_x1); empty (x0 > x1) when nothing is drawn.
    std::int64_t ink_x0;
    std::int64_t ink_x1;
};

// Ink reaching past any clip, for glyphs whose image depends on the area
// asked for (sizes rendered where they can be seen): always looked up.
constexpr PlacedChar unbounded_ink(PlacedChar c)
{
    c.ink_x0 = std::numeric_limits<std::int64_t>::min();
    c.ink_x1 = std::numeric_limits<std::int64_t>::max();
    return c;
}

// No ink: never looked up again.
constexpr PlacedChar no_ink(PlacedChar c)
{
    c.ink_x0 = std::numeric_limits<std::int64_t>::max();
    c.ink_x1 = std::numeric_limits<std::int64_t>::min();
    return c;
}

struct RunPlacement {
    // Set once every character is placed.
    bool complete = false;
    // The key: what decides the glyphs and pens, not the font's handle.
    const FaceChoice* face = nullptr;
    int ppem = 0;
    bool bold = false;
    bool italic = false;
    bool vertical = false;
    bool has_advances = false;
    std::vector<WCHAR> text;
    std::vector<INT> advances;

    std::vector<PlacedChar> chars;
    // reach_right[i]: the largest ink_x1 of chars 0..i; reach_left[i]: the
    // smallest ink_x0 of chars i..end. Both never decrease along the run.
    std::vector<std::int64_t> reach_right;
    std::vector<std::int64_t> reach_left;
    std::int64_t end_pen = 0;
};

// The last run this thread placed, one per thread, freed when it ends.
RunPlacement& last_placement();

bool same_placement(const RunPlacement& placement, const FontRecord& font, LPCWSTR text,
                    int count, const INT* advances);

// Starts a placement for the run, its chars empty. False (and no placement
// kept) when memory runs out.
bool begin_placement(RunPlacement& placement, const FontRecord& font, LPCWSTR text, int count,
                     const INT* advances);

// Adds the next character; false (and no placement kept) when memory runs out.
bool place_char(RunPlacement& placement, const PlacedChar& placed);

// Completes the reaches once every character is placed.
void finish_placement(RunPlacement& placement, std::int64_t end_pen);

// The characters [first, last) whose ink can reach columns [x0, x1).
struct CharRange {
    std::size_t first;
    std::size_t last;
};
CharRange chars_reaching(const RunPlacement& placement, std::int64_t x0, std::int64_t x1);
