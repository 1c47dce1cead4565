// Threads that each make their share of the table's calls in a Lua state of
// their own and compare every outcome with the single-thread reference.
#pragma once

#include "tests/windows_threads/call_outcome.h"
#include "tests/windows_threads/call_table.h"

#include <string>
#include <vector>

struct WorkerReport {
    long made = 0;                     // calls made
    long mismatched = 0;
    std::vector<std::string> failures; // the first few, with the call
    std::vector<long> entry_calls;     // calls made of each table entry
    double first_call = 0;             // seconds, on one clock for all threads
    double last_return = 0;
};

// threads threads, started together, calls calls each: thread t walks the
// table from its own offset with its own stride, so that every call runs at
// the same time as different calls and as the same call elsewhere. Each
// thread creates its state (require included) after the start and closes it
// before it ends. Returns when all have ended.
std::vector<WorkerReport> run_worker_threads(const std::vector<DrawCall>& table,
                                             const std::vector<CallOutcome>& reference,
                                             const std::string& module_pattern, int threads,
                                             long calls);

// Seconds on the clock of WorkerReport.
double seconds_now();
