#include "bench/median_table.h"

void MedianReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred || run.run_type != Run::RT_Aggregate ||
            run.aggregate_name != "median")
            continue;
        const double per_second = benchmark::GetTimeUnitMultiplier(run.time_unit);
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime() / per_second * 1e6;
    }
    ConsoleReporter::ReportRuns(runs);
}

double median_of(const Medians& medians, const std::string& name)
{
    const auto found = medians.find(name);
    return found == medians.end() ? -1.0 : found->second;
}
