// A host that gives each thread its own Lua state and draws with glyphkiln on
// all of them at once; every result must equal the one the same call gives
// alone on the main thread.
//
//   threads_host [--cpath PATTERN] match THREADS CALLS
//   threads_host [--cpath PATTERN] memory THREADS CALLS
//   threads_host short-lived WAVES THREADS
//   threads_host exit-parked THREADS
//   threads_host [--cpath PATTERN] exit-drawing THREADS RUNS main|thread
//   threads_host --cpath PATTERN reload THREADS CYCLES
//   threads_host [--cpath PATTERN] font-changes THREADS
//
// Without --cpath the module linked into this program is preloaded, and the
// platform layer's counts of live objects and per-thread caches are checked
// too; threads_host_luajit has no module linked in and runs LuaJIT's states.
// Exits with 0 when every check held.
#include "tests/threads/draw_calls.h"
#include "tests/threads/font_changes.h"
#include "tests/threads/linked_module.h"
#include "tests/threads/lua_worker.h"

#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UNDER_SANITIZER 1
#else
#define UNDER_SANITIZER 0
#endif

namespace {

// Enough distinct calls that threads rarely make the same one at once.
constexpr std::size_t TABLE_CALLS = 240;
constexpr int SHORT_LIVED_CALLS = 4;
constexpr int PARKED_CALLS = 20;
constexpr int RELOAD_CALLS = 3;

// Never destroyed: threads still draw with them while exit() runs the
// destructors of static objects.
std::string& module_cpath = *new std::string;
std::vector<DrawCall>& calls = *new std::vector<DrawCall>;
std::vector<DrawResult>& reference = *new std::vector<DrawResult>;
std::atomic<int> failures{0};
std::mutex report_mutex;

// The trace lines each table call writes, counted by content, and how often
// each call was made on the threads.
std::vector<std::map<std::string, long>>& reference_trace =
    *new std::vector<std::map<std::string, long>>;
std::vector<std::atomic<long>>& made_calls = *new std::vector<std::atomic<long>>(TABLE_CALLS);

bool linked() { return module_cpath.empty() && linked_module_entry(); }


void fail(const std::string& message)
{
    std::lock_guard<std::mutex> guard(report_mutex);
    if (failures.fetch_add(1) < 20)
        std::fprintf(stderr, "threads_host: %s\n", message.c_str());
}

void expect_same(int thread, std::size_t call, const DrawResult& got)
{
    if (!(got == reference[call]))
        fail("thread " + std::to_string(thread) + ", call " + std::to_string(call) + " (" +
             calls[call].face + ", " + std::to_string(calls[call].height) + "): " +
             describe(got) + ", alone: " + describe(reference[call]));
}

void expect_no_live_objects(int thread)
{
    if (linked() && linked_live_objects() != 0)
        fail("thread " + std::to_string(thread) + ": " +
             std::to_string(linked_live_objects()) + " platform objects alive");
}

// The standard output goes to a file of its own while the process runs.
std::FILE* trace_file = nullptr;

// What has reached the file: stdout is not flushed here, so that a line the
// module left in the buffer counts as lost.
long trace_size()
{
    struct stat info;
    return trace_file && fstat(fileno(stdout), &info) == 0 ? static_cast<long>(info.st_size) : 0;
}

std::string read_trace(long from, long to)
{
    std::string text(static_cast<std::size_t>(to - from), '\0');
    if (to > from && pread(fileno(stdout), text.data(), text.size(), from) != to - from)
        text.clear();
    return text;
}

std::map<std::string, long> count_lines(const std::string& text)
{
    std::map<std::string, long> counts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A line without its end counts as torn.
        if (end == std::string::npos) {
            ++counts["(unended) " + text.substr(start)];
            break;
        }
        ++counts[text.substr(start, end - start)];
        start = end + 1;
    }
    return counts;
}

// Every trace line the threads wrote is one the same calls wrote alone, as
// often: none torn by another thread's, none lost in a buffer.
void expect_trace_lines(long from)
{
    std::map<std::string, long> expected;
    for (std::size_t i = 0; i < made_calls.size(); ++i)
        for (const auto& line : reference_trace[i])
            expected[line.first] += line.second * made_calls[i].load();
    const std::map<std::string, long> got = count_lines(read_trace(from, trace_size()));
    long lines = 0;
    for (const auto& line : expected)
        lines += line.second;
    if (lines == 0)
        fail("the threads' calls wrote no trace lines: nothing to check");
    if (got == expected)
        return;
    std::string differences;
    int shown = 0;
    std::map<std::string, long> all = expected;
    all.insert(got.begin(), got.end());
    for (const auto& line : all) {
        const long e = expected.count(line.first) ? expected.at(line.first) : 0;
        const long g = got.count(line.first) ? got.at(line.first) : 0;
        if (e != g && shown++ < 10)
            differences += "\n  \"" + line.first + "\": " + std::to_string(g) + " times, expected " +
                           std::to_string(e);
    }
    fail("trace lines of the threads differ from those of the calls alone:" + differences);
}

// The calls of thread t: its own walk through the table, overlapping the others'.
std::size_t call_of(int thread, int k)
{
    return (static_cast<std::size_t>(thread) * 37 + static_cast<std::size_t>(k) * 7) % calls.size();
}

bool make_reference()
{
    calls = draw_calls(TABLE_CALLS);
    LuaWorker worker(module_cpath);
    if (!worker.error().empty()) {
        fail("main thread: " + worker.error());
        return false;
    }
    int drawn = 0, no_input = 0, no_bitmap = 0;
    for (const DrawCall& c : calls) {
        const long before = trace_size();
        reference.push_back(worker.draw(c));
        reference_trace.push_back(count_lines(read_trace(before, trace_size())));
        const DrawResult& r = reference.back();
        drawn += r.bytes > 0;
        no_input += r.width == -1;
        no_bitmap += r.width == -3;
        if (!r.error.empty())
            fail("main thread: " + r.error);
    }
    // Without all three kinds the comparison proves less than it claims.
    if (drawn < 150 || no_input == 0 || no_bitmap == 0) {
        fail("reference calls: " + std::to_string(drawn) + " drawn, " +
             std::to_string(no_input) + " without input, " + std::to_string(no_bitmap) +
             " without a bitmap");
        return false;
    }
    expect_no_live_objects(0);
    return true;
}

void draw_calls_on(int thread, int count)
{
    LuaWorker worker(module_cpath);
    if (!worker.error().empty()) {
        fail("thread " + std::to_string(thread) + ": " + worker.error());
        return;
    }
    for (int k = 0; k < count; ++k) {
        const std::size_t i = call_of(thread, k);
        expect_same(thread, i, worker.draw(calls[i]));
        made_calls[i].fetch_add(1);
    }
    expect_no_live_objects(thread);
}

// Thread 0 runs out of Lua memory at every drawing that makes a buffer while
// the others draw; the call after each failure must still be right.
void draw_with_memory_errors(int count)
{
    LuaWorker worker(module_cpath);
    if (!worker.error().empty()) {
        fail("thread 0: " + worker.error());
        return;
    }
    if (worker.allocator().fixed) {
        fail("this Lua takes no allocator: no memory errors to make");
        return;
    }
    int errors = 0;
    for (int k = 0; k < count; ++k) {
        const std::size_t i = call_of(0, k);
        if (reference[i].bytes > 0) {
            const DrawResult starved = worker.draw(calls[i], 64);
            if (starved.error != "not enough memory")
                fail("thread 0, call " + std::to_string(i) + " without memory: " +
                     describe(starved));
            errors += !starved.error.empty();
            expect_no_live_objects(0);
        }
        expect_same(0, i, worker.draw(calls[i]));
    }
    if (errors == 0)
        fail("thread 0 never ran out of memory");
}

void run_threads(int count, int calls_each, bool memory_errors)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
        if (t == 0 && memory_errors)
            threads.emplace_back(draw_with_memory_errors, calls_each);
        else
            threads.emplace_back(draw_calls_on, t, calls_each);
    }
    for (std::thread& thread : threads)
        thread.join();
}

std::size_t heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Threads that come and go, each with a state of its own: when they have
// ended, none holds caches, and the heap is what it was after the first wave.
// The faces the process keeps for the next threads (how many depends on how
// many drew at once) are closed before the heap is weighed.
void run_short_lived(int waves, int count)
{
    const int before = linked_thread_caches();
    std::size_t after_first = 0;
    for (int wave = 0; wave < waves; ++wave) {
        std::vector<std::thread> threads;
        for (int t = 0; t < count; ++t)
            threads.emplace_back(draw_calls_on, wave * count + t, SHORT_LIVED_CALLS);
        for (std::thread& thread : threads)
            thread.join();
        if (linked() && linked_thread_caches() != before)
            fail("wave " + std::to_string(wave) + ": " +
                 std::to_string(linked_thread_caches() - before) +
                 " ended threads still hold caches");
        linked_close_idle_faces();
        if (wave == 0)
            after_first = heap_in_use();
    }
    // Each thread's caches take far more than this: a leak of one per thread
    // would pass it many times over.
    constexpr std::size_t GROWTH_MAX = 1 << 20;
    const std::size_t after_last = heap_in_use();
    if (!UNDER_SANITIZER && after_last > after_first + GROWTH_MAX)
        fail("heap grew by " + std::to_string(after_last - after_first) + " bytes over " +
             std::to_string(waves - 1) + " waves");
}

// Threads that hold caches (and their states) when the process exits: the
// exit must be clean all the same.
[[noreturn]] void exit_with_parked_threads(int count)
{
    std::mutex mutex;
    std::condition_variable ready_changed;
    int ready = 0;
    for (int t = 0; t < count; ++t) {
        std::thread([&, t] {
            auto* worker = new LuaWorker(module_cpath);
            for (int k = 0; k < PARKED_CALLS; ++k) {
                const std::size_t i = call_of(t, k);
                expect_same(t, i, worker->draw(calls[i]));
            }
            std::unique_lock<std::mutex> lock(mutex);
            ++ready;
            ready_changed.notify_all();
            // Parked until the process ends, state and caches held.
            for (;;)
                ready_changed.wait(lock);
        }).detach();
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        ready_changed.wait(lock, [&] { return ready == count; });
    }
    std::exit(failures.load() == 0 ? 0 : 1);
}

// Set just before exit() is called. From then on a call that needs a font
// lookup its thread has not made before finds no font or no fallback face,
// so results are compared only until then.
std::atomic<bool> exit_called{false};

[[noreturn]] void exit_now()
{
    exit_called.store(true);
    std::exit(failures.load() == 0 ? 0 : 1);
}

// A process whose threads are inside drawing calls when it exits: the exit
// must end it as it would without the module, status 0 and nothing printed.
// The caller of exit() is the main thread or drawing thread 0, after every
// thread has drawn a few calls and a pause that differs from run to run.
[[noreturn]] void exit_while_drawing(int count, int run, bool from_thread)
{
    std::atomic<int> started{0};
    const auto pause = std::chrono::milliseconds(run % 7 * 3);
    for (int t = 0; t < count; ++t) {
        std::thread([&, t] {
            LuaWorker* worker = new LuaWorker(module_cpath);
            if (!worker->error().empty()) {
                // No state to draw with: the run has failed.
                fail("thread " + std::to_string(t) + ": " + worker->error());
                std::exit(1);
            }
            for (int k = 0;; ++k) {
                const std::size_t i = call_of(t, k);
                const DrawResult result = worker->draw(calls[i]);
                if (!exit_called.load())
                    expect_same(t, i, result);
                if (k == 2)
                    started.fetch_add(1);
                if (from_thread && t == 0 && k > 2 && started.load() == count) {
                    std::this_thread::sleep_for(pause);
                    exit_now();
                }
            }
        }).detach();
    }
    while (started.load() < count)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (from_thread)
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    std::this_thread::sleep_for(pause);
    exit_now();
}

// Runs the exit case in fresh processes, one after another: each must exit
// with status 0 and write nothing to its standard error.
void run_exits(char** argv, int count, int runs, const char* caller)
{
    const std::string threads = std::to_string(count);
    for (int run = 0; run < runs; ++run) {
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0) {
            fail("no pipe");
            return;
        }
        const std::string run_text = std::to_string(run);
        const pid_t child = fork();
        if (child == 0) {
            dup2(pipe_ends[1], 2);
            close(pipe_ends[0]);
            close(pipe_ends[1]);
            std::vector<const char*> args{argv[0]};
            if (!module_cpath.empty()) {
                args.push_back("--cpath");
                args.push_back(module_cpath.c_str());
            }
            for (const char* a : {"exit-drawing-run", threads.c_str(), run_text.c_str(), caller})
                args.push_back(a);
            args.push_back(nullptr);
            execv("/proc/self/exe", const_cast<char* const*>(args.data()));
            _exit(127);
        }
        close(pipe_ends[1]);
        std::string printed;
        char chunk[512];
        for (ssize_t n; (n = read(pipe_ends[0], chunk, sizeof chunk)) > 0;)
            printed.append(chunk, static_cast<std::size_t>(n));
        close(pipe_ends[0]);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string which = "run " + run_text + " (exit() called by " +
                                  (std::strcmp(caller, "main") == 0 ? "the main thread"
                                                                    : "a drawing thread") +
                                  ")";
        if (WIFSIGNALED(status))
            fail(which + ": signal " + std::to_string(WTERMSIG(status)));
        else if (WEXITSTATUS(status) != 0)
            fail(which + ": exit status " + std::to_string(WEXITSTATUS(status)));
        if (!printed.empty())
            fail(which + " printed: " + printed.substr(0, 2000));
    }
}

// Threads that load the module file into a state, draw, and close the state
// (the module unloaded with its last state), over and over at once.
void run_reloads(int count, int cycles)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back([t, cycles] {
            for (int cycle = 0; cycle < cycles; ++cycle) {
                LuaWorker worker(module_cpath);
                if (!worker.error().empty()) {
                    fail("thread " + std::to_string(t) + ": " + worker.error());
                    return;
                }
                for (int k = 0; k < RELOAD_CALLS; ++k) {
                    const std::size_t i = call_of(t, cycle * RELOAD_CALLS + k);
                    expect_same(t, i, worker.draw(calls[i]));
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
}

int usage()
{
    std::fprintf(stderr, "usage: threads_host [--cpath PATTERN] match|memory THREADS CALLS\n"
                         "       threads_host short-lived WAVES THREADS\n"
                         "       threads_host exit-parked THREADS\n"
                         "       threads_host [--cpath PATTERN] exit-drawing THREADS RUNS "
                         "main|thread\n"
                         "       threads_host --cpath PATTERN reload THREADS CYCLES\n"
                         "       threads_host [--cpath PATTERN] font-changes THREADS\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int a = 1;
    if (a + 1 < argc && std::strcmp(argv[a], "--cpath") == 0) {
        module_cpath = argv[a + 1];
        a += 2;
    }
    if (a + 1 >= argc)
        return usage();
    const std::string mode = argv[a];
    const int first = std::atoi(argv[a + 1]);
    const int second = a + 2 < argc ? std::atoi(argv[a + 2]) : 0;
    const std::string caller = a + 3 < argc ? argv[a + 3] : "";
    const bool caller_known = caller == "main" || caller == "thread";
    if (first <= 0)
        return usage();
    // The parent of the exit runs draws nothing itself.
    if (mode == "exit-drawing" && second > 0 && caller_known) {
        run_exits(argv, first, second, caller.c_str());
        if (failures.load() != 0)
            return 1;
        std::fprintf(stderr, "threads_host %s: ok\n", mode.c_str());
        return 0;
    }
    // Its own fonts and calls, in a process of its own.
    if (mode == "font-changes") {
        if (!run_font_changes(module_cpath, first))
            return 1;
        std::fprintf(stderr, "threads_host %s: ok\n", mode.c_str());
        return 0;
    }
    if (mode == "font-changes-run" && a + 2 < argc)
        return font_changes_run(module_cpath, first, argv[a + 2]) ? 0 : 1;
    // Escapes write trace lines to stdout: many threads make many of them,
    // kept in a file the matching runs read back.
    trace_file = mode == "match" ? std::tmpfile() : nullptr;
    if (!std::freopen("/dev/null", "w", stdout) ||
        (trace_file && dup2(fileno(trace_file), fileno(stdout)) < 0))
        return 2;
    if (!make_reference())
        return 1;

    if (mode == "match" && second > 0) {
        const long from = trace_size();
        run_threads(first, second, false);
        expect_trace_lines(from);
    }
    else if (mode == "memory" && second > 0)
        run_threads(first, second, true);
    else if (mode == "short-lived" && second > 0)
        run_short_lived(first, second);
    else if (mode == "exit-parked")
        exit_with_parked_threads(first);
    else if (mode == "exit-drawing-run" && caller_known)
        exit_while_drawing(first, second, caller == "thread");
    else if (mode == "reload" && second > 0 && !module_cpath.empty())
        run_reloads(first, second);
    else
        return usage();

    if (failures.load() != 0) {
        std::fprintf(stderr, "threads_host: %d failed checks\n", failures.load());
        return 1;
    }
    std::fprintf(stderr, "threads_host %s: ok\n", mode.c_str());
    return 0;
}
