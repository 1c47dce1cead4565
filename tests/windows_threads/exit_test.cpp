// windows_exit_test: a process that calls exit() while its threads are inside
// glyphkiln.dll's drawtextcalcalpha, each thread with a Lua state of its own.
// The process must end as it would without the module: exit code 0, nothing
// written to the standard error (exit_runs.sh checks both, run after run).
// usage: windows_exit_test THREADS RUN main|thread [MODULE_PATTERN]
// exit() is called by the main thread or by drawing thread 0, once every
// thread has made a few calls, after a pause that RUN varies.
#include "tests/support/windows/dll_state.h"
#include "tests/windows_threads/call_outcome.h"
#include "tests/windows_threads/call_table.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr std::size_t TABLE_CALLS = 61;
constexpr long CALLS_BEFORE_EXIT = 3;

// What the drawing threads share.
struct Run {
    std::vector<DrawCall> table;
    std::string module_pattern;
    int threads;
    bool exit_from_thread;
    DWORD pause_ms;
    std::atomic<int> started{0};
    std::atomic<int> failures{0};
};

struct DrawingThread {
    Run* run;
    int index;
};

void report(Run& run, const std::string& failure)
{
    if (run.failures.fetch_add(1) < 8)
        std::fprintf(stderr, "%s\n", failure.c_str());
}

DWORD WINAPI draw_until_exit(void* parameter)
{
    const DrawingThread& self = *static_cast<DrawingThread*>(parameter);
    Run& run = *self.run;
    try {
        const LuaState state = dll_state(run.module_pattern);
        for (long k = 0;; ++k) {
            const DrawCall& call =
                run.table[(static_cast<std::size_t>(self.index) * 7 + k) % run.table.size()];
            const std::string why = unexpected(call, make_call(state.get(), call));
            if (!why.empty())
                report(run, "thread " + std::to_string(self.index) + ", " + describe(call) +
                                  ": " + why);
            if (k + 1 == CALLS_BEFORE_EXIT)
                run.started.fetch_add(1);
            if (run.exit_from_thread && self.index == 0 && k >= CALLS_BEFORE_EXIT &&
                run.started.load() == run.threads) {
                Sleep(run.pause_ms);
                std::exit(run.failures.load() == 0 ? 0 : 1);
            }
        }
    } catch (const std::exception& failure) {
        // No state, so no drawing to exit during: the run has failed.
        report(run, "thread " + std::to_string(self.index) + ": " + failure.what());
        std::exit(1);
    }
    return 0;
}

[[noreturn]] void exit_while_drawing(int threads, int number, bool from_thread,
                                     const std::string& pattern)
{
    // Never freed: the threads still use it while exit() runs. The module's
    // trace lines go to the standard output, which exit_runs.sh discards.
    Run& run = *new Run;
    run.table = call_table(static_cast<std::uint32_t>(number) + 1, TABLE_CALLS);
    run.module_pattern = pattern;
    run.threads = threads;
    run.exit_from_thread = from_thread;
    run.pause_ms = static_cast<DWORD>(number % 7 * 3);
    auto& drawing = *new std::vector<DrawingThread>(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        drawing[t] = DrawingThread{&run, t};
        HANDLE thread = CreateThread(nullptr, 0, draw_until_exit, &drawing[t], 0, nullptr);
        if (!thread) {
            std::fprintf(stderr, "CreateThread failed\n");
            std::exit(2);
        }
        CloseHandle(thread);
    }
    while (run.started.load() < threads)
        Sleep(1);
    if (from_thread)
        for (;;)
            Sleep(1000);
    Sleep(run.pause_ms);
    std::exit(run.failures.load() == 0 ? 0 : 1);
}

} // namespace

int main(int argc, char** argv)
{
    const bool caller_known =
        argc >= 4 && (std::strcmp(argv[3], "main") == 0 || std::strcmp(argv[3], "thread") == 0);
    const int threads = argc >= 4 ? std::atoi(argv[1]) : 0;
    if (threads < 1 || threads > 64 || !caller_known || argc > 5) {
        std::fprintf(stderr, "usage: windows_exit_test THREADS RUN main|thread [MODULE_PATTERN]\n");
        return 2;
    }
    std::string pattern;
    try {
        pattern = argc == 5 ? argv[4] : pattern_beside_program();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "windows_exit_test: %s\n", failure.what());
        return 1;
    }
    exit_while_drawing(threads, std::atoi(argv[2]), std::strcmp(argv[3], "thread") == 0, pattern);
}
