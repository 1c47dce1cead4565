// The test that sends right-to-left and joining runs to shaping, against
// the measuring call it sits in front of, on runs that never need shaping;
// and the shaped path itself, for comparison.
#pragma once

void register_shaping_benchmarks();
