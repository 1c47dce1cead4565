// One stretch of a run in one direction, face and script, shaped by
// HarfBuzz with the rest of the run as its context (Arabic letters join
// across a change of face).
#pragma once

#include "platform/shaping/run_text.h"
#include "platform/shaping/shaping.h"

struct Segment {
    // Code points [first, first + count).
    int first;
    int count;
    bool right_to_left;
    const FaceChoice* face;
};

// Appends the segment's clusters and glyphs to run, in visual order; the
// clusters' widths are left 0. False when the face cannot be read.
bool shape_segment(const RunText& text, const Segment& segment, ShapedRun* run);
