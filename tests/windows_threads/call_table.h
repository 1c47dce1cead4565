// The calls the threads share: a table made from a seed, with every kind of
// argument a script passes, the failure paths among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TextArgument { string, nil, table };

// What a call must give: a drawing or one of the statuses.
enum class Expected { drawn, no_input, bitmap_failed };

struct DrawCall {
    TextArgument text_kind;
    std::string text;   // code page 932, when text_kind is string
    std::string label;  // the text as written in the table (UTF-8), for messages
    std::string face;
    int height;
    int color;
    int spacing;
    int weight;
    int italic;
    int strikeout;
    Expected expected;
};

std::vector<DrawCall> call_table(std::uint32_t seed, std::size_t count);

// One line: the arguments as a script would write them (ASCII only).
std::string describe(const DrawCall& call);
