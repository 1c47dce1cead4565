// A run's UTF-16 units as code points, the form FriBidi and HarfBuzz take,
// with the unit each one starts at.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <vector>

struct RunText {
    std::vector<std::uint32_t> code_points;
    // unit_of[k]: the first unit of code point k; unit_of[size] is the count.
    std::vector<int> unit_of;
};

// A lone surrogate is a code point of its own, as the plain path reads it.
void read_run_text(const WCHAR* text, int n, RunText* run);
