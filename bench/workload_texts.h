// The runs the drawing benchmarks draw, the same for the native program and
// the Windows one: texts in UTF-8, with the family and the cell height given
// to glyphkiln. Nothing here depends on a platform.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct WorkloadText {
    std::string name;
    std::string utf8;       // every character in code page 932
    std::size_t characters; // code points in utf8, to check a conversion by
    std::string family;
    int height;
};

// Same colour for every engine: 0x00RRGGBB.
constexpr unsigned TEXT_COLOR = 0x00336699;

std::vector<WorkloadText> workload_texts();
