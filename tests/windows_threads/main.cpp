// windows_threads_test: several Lua states of lua51.dll on several threads
// calling glyphkiln.dll's drawtextcalcalpha at once, as a host with one state
// per worker thread does. Every outcome (results and buffer bytes) must equal
// the one the same call gave on the main thread alone, the trace lines must
// be that call's lines, whole, and the process must hold no more GDI objects
// at the end than before the threads.
// usage: windows_threads_test THREADS CALLS_PER_THREAD [--seed=N] [MODULE_PATTERN]
// MODULE_PATTERN is package.cpath for the module, by default the program's
// own folder. Exit code 0 only when all of that holds.
#include "tests/support/windows/dll_state.h"
#include "tests/windows_threads/call_outcome.h"
#include "tests/windows_threads/call_table.h"
#include "tests/windows_threads/gdi_snapshot.h"
#include "tests/windows_threads/stdout_capture.h"
#include "tests/windows_threads/trace_lines.h"
#include "tests/windows_threads/worker_threads.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Enough different calls that the threads are seldom in the same one; a
// prime, so that every thread's stride through the table visits all of it.
constexpr std::size_t TABLE_CALLS = 127;

struct Options {
    int threads = 0;
    long calls = 0;
    std::uint32_t seed = 1;
    std::string module_pattern;
};

Options read_options(int argc, char** argv)
{
    Options options;
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seed=", 7) == 0)
            options.seed = static_cast<std::uint32_t>(std::strtoul(argv[i] + 7, nullptr, 10));
        else if (argv[i][0] == '-')
            throw std::runtime_error(std::string("unknown option ") + argv[i]);
        else
            positional.push_back(argv[i]);
    }
    if (positional.size() < 2 || positional.size() > 3)
        throw std::runtime_error("usage: windows_threads_test THREADS CALLS_PER_THREAD "
                                 "[--seed=N] [MODULE_PATTERN]");
    options.threads = std::atoi(positional[0]);
    options.calls = std::atol(positional[1]);
    if (options.threads < 1 || options.threads > 64)
        throw std::runtime_error("THREADS must be 1 to 64");
    if (options.calls < 1)
        throw std::runtime_error("CALLS_PER_THREAD must be 1 or more");
    options.module_pattern = positional.size() == 3 ? positional[2] : pattern_beside_program();
    return options;
}

struct Reference {
    std::vector<CallOutcome> outcomes;
    std::vector<LineCounts> trace; // what each call wrote to the standard output
};

// Every call once on this thread, in a state closed again before the
// threads start (so that they load the module afresh, at the same time).
Reference reference_calls(const std::vector<DrawCall>& table, const std::string& module_pattern)
{
    const LuaState state = dll_state(module_pattern);
    Reference reference;
    std::string wrong;
    for (std::size_t i = 0; i < table.size(); ++i) {
        StdoutCapture capture;
        reference.outcomes.push_back(make_call(state.get(), table[i]));
        reference.trace.push_back(count_lines(capture.finish()));
        const std::string why = unexpected(table[i], reference.outcomes.back());
        if (!why.empty())
            wrong += "\n  table entry " + std::to_string(i) + ", " + describe(table[i]) + ": " + why;
    }
    if (!wrong.empty())
        throw std::runtime_error("the single-thread reference is wrong itself:" + wrong);
    return reference;
}

// The reference's trace lines of every call the threads made.
LineCounts expected_trace(const Reference& reference, const std::vector<WorkerReport>& reports)
{
    LineCounts expected;
    for (const WorkerReport& r : reports)
        for (std::size_t i = 0; i < r.entry_calls.size(); ++i)
            add_lines(expected, reference.trace[i], r.entry_calls[i]);
    return expected;
}

// Every thread made all its calls, each with the reference's outcome, and
// the threads' calls overlapped.
bool check_threads(const std::vector<WorkerReport>& reports, const Options& options,
                   double seconds)
{
    bool ok = true;
    long made = 0;
    double last_first_call = 0, first_last_return = 1e300;
    for (std::size_t t = 0; t < reports.size(); ++t) {
        const WorkerReport& r = reports[t];
        made += r.made;
        last_first_call = std::max(last_first_call, r.first_call);
        first_last_return = std::min(first_last_return, r.last_return);
        if (r.mismatched || r.made != options.calls) {
            ok = false;
            std::printf("thread %u: %ld of %ld calls made, %ld failed\n", static_cast<unsigned>(t),
                        r.made, options.calls, r.mismatched);
            for (const std::string& failure : r.failures)
                std::printf("  %s\n", failure.c_str());
        }
    }
    std::printf("%d threads x %ld calls: %ld calls in %.2f s\n", options.threads, options.calls,
                made, seconds);
    // Calls that did not overlap would prove nothing about threads.
    if (ok && options.threads > 1 && !(last_first_call < first_last_return)) {
        ok = false;
        std::printf("the threads did not run at the same time: one had finished its calls "
                    "before the last one started\n");
    }
    return ok;
}

// The threads' trace lines are the reference's lines of the same calls.
bool check_trace(const LineCounts& trace, const LineCounts& expected)
{
    long lines = 0;
    for (const auto& entry : trace)
        lines += entry.second;
    std::printf("trace lines written by the threads' calls: %ld\n", lines);
    // The table's escapes write lines: none at all means none were captured.
    if (expected.empty()) {
        std::printf("the reference calls wrote no trace lines to compare with\n");
        return false;
    }
    const std::string wrong = line_differences(expected, trace);
    if (wrong.empty())
        return true;
    std::printf("the trace lines are not the reference's lines of the same calls:%s\n",
                wrong.c_str());
    return false;
}

int run(const Options& options)
{
    const std::vector<DrawCall> table = call_table(options.seed, TABLE_CALLS);
    const Reference reference = reference_calls(table, options.module_pattern);
    std::printf("windows_threads_test: reference of %u calls (seed %u) made on the main thread; "
                "glyphkiln.dll %s loaded when the threads start\n",
                static_cast<unsigned>(table.size()), static_cast<unsigned>(options.seed),
                GetModuleHandleA("glyphkiln.dll") ? "still" : "no longer");

    grow_screen_dc_cache(options.threads);
    const GdiSnapshot before = gdi_snapshot();
    StdoutCapture capture;
    const double start = seconds_now();
    const std::vector<WorkerReport> reports = run_worker_threads(
        table, reference.outcomes, options.module_pattern, options.threads, options.calls);
    const double seconds = seconds_now() - start;
    const LineCounts trace = count_lines(capture.finish());
    const GdiSnapshot after = gdi_snapshot();

    bool ok = check_threads(reports, options, seconds);
    ok = check_trace(trace, expected_trace(reference, reports)) && ok;
    const std::string left = compare_gdi(before, after);
    if (!left.empty()) {
        ok = false;
        std::printf("GDI objects left behind:%s\n", left.c_str());
    }
    std::printf("windows_threads_test: %s\n",
                ok ? "every call matched the reference, nothing left behind" : "FAILED");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(read_options(argc, argv));
    } catch (const std::exception& failure) {
        std::printf("windows_threads_test: %s\n", failure.what());
        return 1;
    }
}
