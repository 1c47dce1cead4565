#include "bench/windows/repetitions.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace {

double elapsed_seconds(const Timed& timed, long count)
{
    const double start = now_seconds();
    timed.run(count);
    return now_seconds() - start;
}

// Doubles the count until a run is long enough to measure, then scales it
// to the wanted time. The first runs also warm the font caches.
long calibrate(const Timed& timed, double seconds)
{
    const double measurable = seconds / 4;
    long count = 1;
    for (;;) {
        const double elapsed = elapsed_seconds(timed, count);
        if (elapsed >= measurable || count >= (1L << 24)) {
            const double scaled = std::ceil(static_cast<double>(count) * seconds /
                                            std::max(elapsed, 1e-9));
            return static_cast<long>(std::clamp(scaled, 1.0, static_cast<double>(1L << 26)));
        }
        count *= 2;
    }
}

} // namespace

double now_seconds()
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void run_interleaved(std::vector<Timed>& timed, int repetitions, double seconds)
{
    for (Timed& t : timed) {
        t.count = calibrate(t, seconds);
        t.check();
        t.micros_per_call.clear();
    }
    std::vector<std::size_t> order(timed.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::mt19937 random(static_cast<std::mt19937::result_type>(now_seconds() * 1e6));
    for (int round = 0; round < repetitions; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (const std::size_t i : order) {
            Timed& t = timed[i];
            const double elapsed = elapsed_seconds(t, t.count);
            t.check();
            t.micros_per_call.push_back(elapsed * 1e6 / static_cast<double>(t.count));
        }
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
