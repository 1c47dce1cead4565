// A table of drawtextcalcalpha calls, the same for every run: faces, sizes,
// styles and texts as a host mixes them, failure paths included.
#pragma once

#include <string>
#include <vector>

struct DrawCall {
    bool text_is_nil; // the -1 path
    std::string text; // code page 932
    std::string face;
    int height;
    int color;
    int spacing;
    int weight;
    int italic;
    int strikeout;
};

std::vector<DrawCall> draw_calls(std::size_t count);
