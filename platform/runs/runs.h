// Runs: a run's characters, the glyph of each and where each lands.
#pragma once

#include "platform/runs/run_glyphs.h"
#include "platform/runs/run_placement.h"
#include "platform/runs/text_units.h"
