#include "bench/memory_traffic.h"

#include "render/band_plan.h"

#include <unistd.h>

namespace {

// Bytes a pass over a buffer of this size moves.
double pass_bytes(double bytes, std::int64_t cache_bytes)
{
    return bytes > static_cast<double>(cache_bytes) ? bytes : 0.0;
}

double output_bytes(PassSizes output)
{
    return static_cast<double>(output.width) * output.height * 4;
}

} // namespace

double glyphkiln_traffic(PassSizes output, std::int64_t cache_bytes)
{
    const BandPlan plan = plan_bands_by_size(output.width, output.height);
    const double band = static_cast<double>(band_bytes(plan, output.height));
    // Fill writes each band bitmap, the conversion reads it and writes the output.
    const double moved =
        plan.count * 2 * pass_bytes(band, cache_bytes) + output_bytes(output);
    return moved / output_bytes(output);
}

double baseline_traffic(PassSizes output, std::int64_t cache_bytes)
{
    const double coverage = static_cast<double>(output.width) * output.height;
    const double moved = 2 * pass_bytes(coverage, cache_bytes) + output_bytes(output);
    return moved / output_bytes(output);
}

std::int64_t second_level_cache_bytes()
{
    const long bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
    return bytes > 0 ? bytes : 512 * 1024;
}
