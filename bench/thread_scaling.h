// Throughput of the drawing workloads on 1, 2, 4 and 8 threads at once, each
// thread with a Lua state of its own, from C and from a Lua loop; and what a
// thread's state and caches hold once it has drawn every workload.
#pragma once

#include "bench/median_table.h"
#include "bench/workloads.h"

#include <string>
#include <vector>

// workloads must outlive the benchmark run.
void register_thread_scaling_benchmarks(const std::vector<Workload>& workloads);

// Markdown table: µs per call on one thread, and for each thread count the
// throughput over N times the one-thread throughput (1.00: perfect scaling).
std::string thread_scaling_table(const std::vector<Workload>& workloads,
                                 const Medians& medians);

// Heap bytes one more thread keeps while it holds a state that has drawn each
// workload once (its caches warm, the Lua garbage collected).
std::size_t heap_per_drawing_thread(const std::vector<Workload>& workloads);
