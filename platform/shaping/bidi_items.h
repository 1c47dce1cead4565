// The bidirectional algorithm over a run, as one left-to-right paragraph:
// the run cut into items of one resolved level, in visual order.
#pragma once

#include "platform/shaping/run_text.h"

#include <vector>

struct BidiItem {
    // Code points [first, first + count), in logical order.
    int first;
    int count;
    bool right_to_left;
};

// FriBidi's levels (explicit embeddings, brackets, numbers, neutrals, the
// line's trailing white space) and its reordering of the line.
bool bidi_items(const RunText& text, std::vector<BidiItem>* items);
