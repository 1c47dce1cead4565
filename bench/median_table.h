// Collects the median of every benchmark's repetitions while the console
// shows the runs, so that the tables at the end come from this one run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Benchmark name (without the "/real_time" suffix) to median microseconds.
using Medians = std::map<std::string, double>;

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    const Medians& medians() const { return medians_; }

private:
    Medians medians_;
};

// Median of name, or a negative value when it did not run.
double median_of(const Medians& medians, const std::string& name);
