// windows_exit_test: a process that calls exit() while its threads are inside
// glyphkiln.dll's drawtextcalcalpha, each thread with a Lua state of its own.
// The process must end as it would without the module: exit code 0, nothing
// written to the standard error.
// usage: windows_exit_test THREADS RUNS main|thread [MODULE_PATTERN]
// Each run is a fresh process of this program; exit() is called by the main
// thread or by drawing thread 0, once every thread has made a few calls.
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

struct Child {
    std::vector<DrawCall> table;
    std::string module_pattern;
    int threads;
    bool exit_from_thread;
    DWORD pause_ms;
    std::atomic<int> started{0};
    std::atomic<int> failures{0};
};

struct DrawingThread {
    Child* child;
    int index;
};

void report(Child& child, const std::string& failure)
{
    if (child.failures.fetch_add(1) < 8)
        std::fprintf(stderr, "%s\n", failure.c_str());
}

DWORD WINAPI draw_until_exit(void* parameter)
{
    const DrawingThread& self = *static_cast<DrawingThread*>(parameter);
    Child& child = *self.child;
    try {
        const LuaState state = dll_state(child.module_pattern);
        for (long k = 0;; ++k) {
            const DrawCall& call =
                child.table[(static_cast<std::size_t>(self.index) * 7 + k) % child.table.size()];
            const std::string why = unexpected(call, make_call(state.get(), call));
            if (!why.empty())
                report(child, "thread " + std::to_string(self.index) + ", " + describe(call) +
                                  ": " + why);
            if (k + 1 == CALLS_BEFORE_EXIT)
                child.started.fetch_add(1);
            if (child.exit_from_thread && self.index == 0 && k >= CALLS_BEFORE_EXIT &&
                child.started.load() == child.threads) {
                Sleep(child.pause_ms);
                std::exit(child.failures.load() == 0 ? 0 : 1);
            }
        }
    } catch (const std::exception& failure) {
        report(child, "thread " + std::to_string(self.index) + ": " + failure.what());
        child.started.fetch_add(1);
    }
    return 0;
}

[[noreturn]] void run_child(int threads, int run, bool from_thread, const std::string& pattern)
{
    // Never freed: the threads still use it while exit() runs. The module's
    // trace lines go to the standard output, which the parent makes NUL.
    Child& child = *new Child;
    child.table = call_table(static_cast<std::uint32_t>(run) + 1, TABLE_CALLS);
    child.module_pattern = pattern;
    child.threads = threads;
    child.exit_from_thread = from_thread;
    child.pause_ms = static_cast<DWORD>(run % 7 * 3);
    auto& drawing = *new std::vector<DrawingThread>(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        drawing[t] = DrawingThread{&child, t};
        HANDLE thread = CreateThread(nullptr, 0, draw_until_exit, &drawing[t], 0, nullptr);
        if (!thread) {
            std::fprintf(stderr, "CreateThread failed\n");
            std::exit(2);
        }
        CloseHandle(thread);
    }
    while (child.started.load() < threads)
        Sleep(1);
    if (from_thread)
        for (;;)
            Sleep(1000);
    Sleep(child.pause_ms);
    std::exit(child.failures.load() == 0 ? 0 : 1);
}

// One run in a fresh process: its exit code, and what it wrote to stderr.
bool run_once(const std::string& command, int run, std::string& why)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        why = "CreatePipe failed";
        return false;
    }
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = nul;
    startup.hStdError = write_end;
    PROCESS_INFORMATION process{};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    const BOOL created = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(write_end);
    CloseHandle(nul);
    if (!created) {
        CloseHandle(read_end);
        why = "CreateProcess failed";
        return false;
    }
    std::string printed;
    char chunk[512];
    DWORD got = 0;
    while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) && got > 0)
        printed.append(chunk, got);
    CloseHandle(read_end);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (code == 0 && printed.empty())
        return true;
    why = "run " + std::to_string(run) + ": exit code " + std::to_string(code);
    if (!printed.empty())
        why += ", printed: " + printed.substr(0, 2000);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 6 && std::strcmp(argv[1], "--child") == 0)
        run_child(std::atoi(argv[2]), std::atoi(argv[3]), std::strcmp(argv[4], "thread") == 0,
                  argv[5]);
    const int threads = argc >= 4 ? std::atoi(argv[1]) : 0;
    const int runs = argc >= 4 ? std::atoi(argv[2]) : 0;
    const bool caller_known =
        argc >= 4 && (std::strcmp(argv[3], "main") == 0 || std::strcmp(argv[3], "thread") == 0);
    if (threads < 1 || threads > 64 || runs < 1 || !caller_known || argc > 5) {
        std::printf("usage: windows_exit_test THREADS RUNS main|thread [MODULE_PATTERN]\n");
        return 2;
    }
    std::string pattern;
    try {
        pattern = argc == 5 ? argv[4] : pattern_beside_program();
    } catch (const std::exception& failure) {
        std::printf("windows_exit_test: %s\n", failure.what());
        return 1;
    }
    char program[MAX_PATH];
    const DWORD size = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (size == 0 || size >= MAX_PATH) {
        std::printf("windows_exit_test: the program's own path is unknown\n");
        return 1;
    }
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        const std::string command = std::string("\"") + program + "\" --child " +
                                    std::to_string(threads) + " " + std::to_string(run) + " " +
                                    argv[3] + " \"" + pattern + "\"";
        std::string why;
        if (!run_once(command, run, why)) {
            ++failed;
            std::printf("windows_exit_test: %s\n", why.c_str());
        }
    }
    std::printf("windows_exit_test: %d of %d runs with %d threads, exit() by %s, "
                "ended cleanly\n",
                runs - failed, runs, threads, std::strcmp(argv[3], "main") == 0 ? "the main thread" : "a drawing thread");
    return failed == 0 ? 0 : 1;
}
