// Plain timing loops with QueryPerformanceCounter: each benchmark's count of
// calls is chosen so that one repetition lasts a set time, and the
// repetitions of all benchmarks are interleaved in a new random order every
// round, so that a slow moment of the machine does not fall on one of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Timed {
    std::string name;
    std::function<void(long count)> run;  // count calls
    std::function<void()> check;          // after every repetition, untimed
    long count = 0;
    std::vector<double> micros_per_call;
};

// Seconds since an arbitrary start.
double now_seconds();

// Fills every Timed's count and micros_per_call (repetitions entries).
void run_interleaved(std::vector<Timed>& timed, int repetitions, double seconds);

// The median, or a negative value for no values.
double median(std::vector<double> values);
