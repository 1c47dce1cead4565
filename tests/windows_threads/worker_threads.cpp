#include "tests/windows_threads/worker_threads.h"

#include "tests/support/windows/dll_state.h"

#include <windows.h>

#include <exception>
#include <memory>
#include <stdexcept>

namespace {

constexpr std::size_t FAILURES_KEPT = 8;

struct Worker {
    const std::vector<DrawCall>* table;
    const std::vector<CallOutcome>* reference;
    const std::string* module_pattern;
    HANDLE start;
    int index;
    int threads;
    long calls;
    WorkerReport report;
};

void note_failure(WorkerReport& report, std::string failure)
{
    if (report.failures.size() < FAILURES_KEPT)
        report.failures.push_back(std::move(failure));
}

void make_calls(Worker& w)
{
    const std::size_t n = w.table->size();
    const std::size_t offset = static_cast<std::size_t>(w.index) * n / w.threads;
    const std::size_t stride = 2 * static_cast<std::size_t>(w.index) + 1;
    w.report.entry_calls.assign(n, 0);
    const LuaState state = dll_state(*w.module_pattern);
    w.report.first_call = seconds_now();
    for (long k = 0; k < w.calls; ++k) {
        const std::size_t i = (offset + static_cast<std::size_t>(k) * stride) % n;
        const CallOutcome outcome = make_call(state.get(), (*w.table)[i]);
        ++w.report.made;
        ++w.report.entry_calls[i];
        const std::string different = difference((*w.reference)[i], outcome);
        if (!different.empty()) {
            ++w.report.mismatched;
            note_failure(w.report, "call " + std::to_string(k) + " (table entry " +
                                       std::to_string(i) + ", " + describe((*w.table)[i]) +
                                       "): " + different);
        }
    }
    w.report.last_return = seconds_now();
}

DWORD WINAPI worker_main(void* parameter)
{
    Worker& w = *static_cast<Worker*>(parameter);
    WaitForSingleObject(w.start, INFINITE);
    // Nothing may leave a thread's entry function: a failure is reported.
    try {
        make_calls(w);
    } catch (const std::exception& failure) {
        ++w.report.mismatched;
        note_failure(w.report, failure.what());
    }
    return 0;
}

struct Handle {
    HANDLE handle = nullptr;
    ~Handle()
    {
        if (handle)
            CloseHandle(handle);
    }
};

} // namespace

double seconds_now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::vector<WorkerReport> run_worker_threads(const std::vector<DrawCall>& table,
                                             const std::vector<CallOutcome>& reference,
                                             const std::string& module_pattern, int threads,
                                             long calls)
{
    if (threads < 1 || threads > MAXIMUM_WAIT_OBJECTS)
        throw std::runtime_error("between 1 and 64 threads");
    Handle start;
    start.handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!start.handle)
        throw std::runtime_error("CreateEvent failed");

    std::vector<Worker> workers(static_cast<std::size_t>(threads));
    std::vector<Handle> owned(workers.size());
    std::vector<HANDLE> handles;
    for (int t = 0; t < threads; ++t) {
        workers[t] = Worker{&table, &reference, &module_pattern, start.handle, t, threads, calls, {}};
        owned[t].handle = CreateThread(nullptr, 0, worker_main, &workers[t], 0, nullptr);
        if (!owned[t].handle) {
            // The threads made so far are let go and waited for.
            SetEvent(start.handle);
            if (!handles.empty())
                WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE,
                                       INFINITE);
            throw std::runtime_error("CreateThread failed for thread " + std::to_string(t));
        }
        handles.push_back(owned[t].handle);
    }
    SetEvent(start.handle);
    if (WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE,
                               INFINITE) == WAIT_FAILED)
        throw std::runtime_error("WaitForMultipleObjects failed");

    std::vector<WorkerReport> reports;
    for (Worker& w : workers)
        reports.push_back(std::move(w.report));
    return reports;
}
