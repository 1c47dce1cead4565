// The parts of a glyphkiln call measured alone: escape expansion, the two
// passes over the bitmap (against memcpy of the same bytes) and font creation.
#pragma once

#include "bench/median_table.h"

#include <string>

void register_micro_benchmarks();

// Markdown table of the medians.
std::string micro_table(const Medians& medians);
