// glyphkiln_thread_memory: the resident memory of a process whose threads
// each draw with their own Lua state, and the throughput of those threads.
// Every figure is taken in a fresh child process (RSS never shrinks back), the
// children of every program named on the command line interleaved, so that
// two builds are compared side by side in one run:
//
//   glyphkiln_thread_memory [OTHER_PROGRAM...]
//
// The calls are a fixed list made from one seed: 1 to 12 characters (three
// times as many for the larger workload), Latin and kanji, eight faces with a
// vertical one among them, heights 12 to 101 (301), bold and italic mixed.
// Each thread draws the whole list in its own order, running the collector
// every 50 calls, then all wait while the RSS is read. The host alone makes
// the same calls to a function that only makes a buffer of the size drawn:
// what its Lua states and allocator keep without the module.
#include "bench/glyphkiln_engine.h"
#include "bench/workloads.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int RSS_THREADS[] = {1, 4, 16, 32};
constexpr int SCALING_THREADS[] = {1, 2, 4, 8};
constexpr int CALLS_IN_LIST = 600;
constexpr int GC_EVERY = 50;
// Passes over the list per thread: the first warms, the rest are timed.
constexpr int TIMED_PASSES = 5;

const char* const FACES[] = {"DejaVu Sans",   "DejaVu Serif",      "Liberation Sans",
                             "Noto Sans CJK JP", "Noto Serif CJK JP", "MS Mincho",
                             "IPAPGothic",    "@MS Gothic"};

const char* const LATIN =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,!?-+=()";
// Kanji and kana a caption uses, all in code page 932.
const char* const KANJI =
    "永日本語文字今明晴天気私思良大小中上下左右春夏秋冬月火水木金土山川田人口手目耳足"
    "東西南北時間年分前後国会社学生先新長高安白黒赤青花鳥風雨雪電車駅道町村海空星光音"
    "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモ「」、。ー";

struct MemoryWorkload {
    const char* name;
    int length_max;
    int height_max;
};

constexpr MemoryWorkload WORKLOADS[] = {{"varied", 12, 101}, {"larger", 36, 301}};

struct StyledCall {
    DrawCall call;
    int weight;
    bool italic;
};

std::vector<std::string> utf8_characters(const char* text)
{
    std::vector<std::string> out;
    for (const char* p = text; *p;) {
        const auto lead = static_cast<unsigned char>(*p);
        const int bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        out.emplace_back(p, static_cast<std::size_t>(bytes));
        p += bytes;
    }
    return out;
}

std::vector<StyledCall> make_calls(const MemoryWorkload& workload)
{
    const std::vector<std::string> latin = utf8_characters(LATIN);
    const std::vector<std::string> kanji = utf8_characters(KANJI);
    std::mt19937 random(29);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<StyledCall> calls;
    for (int i = 0; i < CALLS_IN_LIST; ++i) {
        const int length = 1 + below(workload.length_max);
        const bool japanese = below(2) == 0;
        std::string text;
        for (int c = 0; c < length; ++c) {
            // Japanese captions mix in Latin now and then.
            const bool use_kanji = japanese ? below(5) != 0 : below(8) == 0;
            const auto& pool = use_kanji ? kanji : latin;
            text += pool[static_cast<std::size_t>(below(static_cast<int>(pool.size())))];
        }
        StyledCall styled;
        styled.call = DrawCall{to_cp932(text), FACES[below(8)],
                               12 + below(workload.height_max - 11),
                               0x00336699u + static_cast<unsigned>(below(4)) * 0x111111u};
        styled.weight = below(3) == 0 ? 700 : 0;
        styled.italic = below(4) == 0;
        calls.push_back(std::move(styled));
    }
    return calls;
}

// A line of /proc/self/status in KiB, such as "VmRSS:" or "RssFile:".
long status_kib(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    return -1;
}

long heap_in_use_kib()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// Threads wait here, all of them, before the main thread reads or times.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    int round = 0;
    void arrive_and_wait(int expected)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const int mine = round;
        if (++arrived == expected) {
            arrived = 0;
            ++round;
            changed.notify_all();
            return;
        }
        changed.wait(lock, [&] { return round != mine; });
    }
};

// What the host keeps without the module: a function that only makes and
// fills a buffer of the size the module gave for the call (argument 9).
int host_buffer(lua_State* L)
{
    const auto bytes = static_cast<std::size_t>(lua_tointeger(L, 9));
    std::memset(lua_newuserdata(L, bytes), 0x5A, bytes);
    return 1;
}

LuaState host_state()
{
    LuaState state(luaL_newstate());
    if (!state)
        throw std::runtime_error("no Lua state");
    luaL_openlibs(state.get());
    return state;
}

// The buffer size of each call, drawn once.
std::vector<std::size_t> buffer_sizes(const std::vector<StyledCall>& calls)
{
    LuaState lua = glyphkiln_state();
    std::vector<std::size_t> sizes;
    for (const StyledCall& styled : calls)
        sizes.push_back(
            glyphkiln_draw_styled(lua.get(), styled.call, styled.weight, styled.italic));
    return sizes;
}

void host_call(lua_State* L, const StyledCall& styled, std::size_t bytes)
{
    lua_pushcfunction(L, host_buffer);
    lua_pushlstring(L, styled.call.cp932_text.data(), styled.call.cp932_text.size());
    lua_pushlstring(L, styled.call.face.data(), styled.call.face.size());
    lua_pushinteger(L, styled.call.height);
    lua_pushinteger(L, static_cast<lua_Integer>(styled.call.color));
    lua_pushinteger(L, 0);
    lua_pushinteger(L, styled.weight);
    lua_pushinteger(L, styled.italic ? 1 : 0);
    lua_pushinteger(L, 0);
    lua_pushinteger(L, static_cast<lua_Integer>(bytes));
    lua_call(L, 9, 1);
    lua_pop(L, 1);
}

// host_sizes: the host alone makes the calls, with these buffer sizes.
void draw_pass(lua_State* L, const std::vector<StyledCall>& calls, unsigned seed, int* count,
               const std::vector<std::size_t>* host_sizes)
{
    std::vector<std::size_t> order(calls.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    for (std::size_t i : order) {
        if (host_sizes)
            host_call(L, calls[i], (*host_sizes)[i]);
        else
            glyphkiln_draw_styled(L, calls[i].call, calls[i].weight, calls[i].italic);
        if (++*count % GC_EVERY == 0)
            lua_gc(L, LUA_GCCOLLECT, 0);
    }
}

enum class ChildMode { rss, timed, host };

// The child: threads threads draw the list (or the host alone makes its
// calls); prints the RSS, the heap in use and the RSS of mapped files (the
// font files), in KiB, and the microseconds of the timed passes.
// The main thread waits with them at each gate (threads + 1).
int run_child(const MemoryWorkload& workload, int threads, ChildMode mode)
{
    const std::vector<StyledCall> calls = make_calls(workload);
    const std::vector<std::size_t> sizes =
        mode == ChildMode::host ? buffer_sizes(calls) : std::vector<std::size_t>();
    const std::vector<std::size_t>* host_sizes = mode == ChildMode::host ? &sizes : nullptr;
    const bool timed = mode == ChildMode::timed;
    Gate gate;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            LuaState lua = host_sizes ? host_state() : glyphkiln_state();
            int count = 0;
            draw_pass(lua.get(), calls, 1000u + static_cast<unsigned>(t), &count, host_sizes);
            gate.arrive_and_wait(threads + 1); // drawn: RSS read
            gate.arrive_and_wait(threads + 1); // timing starts
            if (timed)
                for (int p = 0; p < TIMED_PASSES; ++p)
                    draw_pass(lua.get(), calls, 2000u + static_cast<unsigned>(t * 7 + p),
                              &count, nullptr);
            gate.arrive_and_wait(threads + 1); // timing ends
        });
    gate.arrive_and_wait(threads + 1);
    const long rss = status_kib("VmRSS:");
    const long heap = heap_in_use_kib();
    const long files = status_kib("RssFile:");
    gate.arrive_and_wait(threads + 1);
    const auto start = std::chrono::steady_clock::now();
    gate.arrive_and_wait(threads + 1);
    const auto end = std::chrono::steady_clock::now();
    for (std::thread& thread : pool)
        thread.join();
    const double micros = std::chrono::duration<double, std::micro>(end - start).count();
    std::printf("%ld %.0f %ld %ld\n", rss, micros, heap, files);
    return 0;
}

struct ChildResult {
    long rss_kib = -1;
    double micros = -1;
    long heap_kib = -1;
    long file_kib = -1;
};

const char* const MODE_NAMES[] = {"rss", "timed", "host"};

ChildResult spawn_child(const std::string& program, int workload, int threads, ChildMode mode)
{
    ChildResult result;
    int out[2];
    if (pipe(out) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string w = std::to_string(workload), n = std::to_string(threads);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                               const_cast<char*>("--child"), w.data(), n.data(),
                               const_cast<char*>(MODE_NAMES[static_cast<int>(mode)]), nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned == 0) {
        std::string text;
        char buffer[256];
        ssize_t got;
        while ((got = read(out[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            std::sscanf(text.c_str(), "%ld %lf %ld %ld", &result.rss_kib, &result.micros,
                        &result.heap_kib, &result.file_kib);
    }
    close(out[0]);
    return result;
}

// Also a difference, which may be below 0.
std::string mb(long kib)
{
    char cell[32];
    std::snprintf(cell, sizeof cell, "%.1f", kib * 1024.0 / 1e6);
    return cell;
}

std::string fixed(double value, const char* format)
{
    char cell[32];
    std::snprintf(cell, sizeof cell, format, value);
    return value < 0 ? "failed" : cell;
}

int run_parent(const std::vector<std::string>& programs)
{
    const std::size_t p_count = programs.size();
    std::printf("Programs:\n");
    for (std::size_t p = 0; p < p_count; ++p)
        std::printf("  [%zu] %s\n", p, programs[p].c_str());
    std::printf("\nResident memory (MB, 10^6 bytes) with N threads drawing, each with its own "
                "Lua state, all waiting once drawn. Per thread: (RSS(N) - RSS(1)) / (N - 1); of "
                "it, the heap in use (mallinfo2, the rest being heap freed but kept by the "
                "allocator, stacks) and the mapped font files' pages\n");
    for (int w = 0; w < 2; ++w) {
        const MemoryWorkload& workload = WORKLOADS[w];
        std::printf("\n%s workload (1-%d characters, heights 12-%d, %d calls a thread):\n\n",
                    workload.name, workload.length_max, workload.height_max, CALLS_IN_LIST);
        std::string head = "| threads |", rule = "|---:|";
        for (std::size_t p = 0; p < p_count; ++p) {
            const std::string n = "[" + std::to_string(p) + "]";
            head += " " + n + " RSS | " + n + " per thread | " + n + " heap in use | " + n +
                    " font files |";
            rule += "---:|---:|---:|---:|";
        }
        head += " host alone per thread | host alone heap in use |";
        rule += "---:|---:|";
        std::printf("%s\n%s\n", head.c_str(), rule.c_str());
        std::vector<ChildResult> one(p_count);
        ChildResult host_one;
        for (int threads : RSS_THREADS) {
            const auto per_thread = [&](long now, long first) {
                return threads > 1 && now >= 0 && first >= 0 ? mb((now - first) / (threads - 1))
                                                              : std::string("");
            };
            std::string row = "| " + std::to_string(threads) + " |";
            for (std::size_t p = 0; p < p_count; ++p) {
                const ChildResult got = spawn_child(programs[p], w, threads, ChildMode::rss);
                if (threads == 1)
                    one[p] = got;
                row += " " + (got.rss_kib < 0 ? std::string("failed") : mb(got.rss_kib)) + " | " + per_thread(got.rss_kib, one[p].rss_kib) +
                       " | " + per_thread(got.heap_kib, one[p].heap_kib) + " | " +
                       per_thread(got.file_kib, one[p].file_kib) + " |";
            }
            const ChildResult host = spawn_child(programs[0], w, threads, ChildMode::host);
            if (threads == 1)
                host_one = host;
            row += " " + per_thread(host.rss_kib, host_one.rss_kib) + " | " +
                   per_thread(host.heap_kib, host_one.heap_kib) + " |";
            std::printf("%s\n", row.c_str());
            std::fflush(stdout);
        }
    }
    std::printf("\nThroughput of N threads over N times one thread's, the varied workload drawn "
                "%d times a thread after a warm pass (%u CPUs; best of 3 runs):\n\n",
                TIMED_PASSES, std::thread::hardware_concurrency());
    std::string head = "| threads |", rule = "|---:|";
    for (std::size_t p = 0; p < p_count; ++p) {
        head += " [" + std::to_string(p) + "] µs per call, whole process | [" + std::to_string(p) +
                "] speed-up |";
        rule += "---:|---:|";
    }
    std::printf("%s\n%s\n", head.c_str(), rule.c_str());
    std::vector<double> one(p_count, -1);
    for (int threads : SCALING_THREADS) {
        std::vector<double> best(p_count, -1);
        for (int run = 0; run < 3; ++run)
            for (std::size_t p = 0; p < p_count; ++p) {
                const double micros =
                    spawn_child(programs[p], 0, threads, ChildMode::timed).micros;
                if (micros >= 0 && (best[p] < 0 || micros < best[p]))
                    best[p] = micros;
            }
        std::string row = "| " + std::to_string(threads) + " |";
        for (std::size_t p = 0; p < p_count; ++p) {
            const double calls = static_cast<double>(CALLS_IN_LIST) * TIMED_PASSES * threads;
            const double per_call = best[p] < 0 ? -1 : best[p] / calls;
            if (threads == 1)
                one[p] = per_call;
            row += " " + fixed(per_call, "%.2f") + " | " +
                   fixed(per_call < 0 || one[p] < 0 ? -1 : one[p] / (per_call * threads), "%.2f") +
                   " |";
        }
        std::printf("%s\n", row.c_str());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
            const int w = std::atoi(argv[2]);
            const int threads = std::atoi(argv[3]);
            if (w < 0 || w > 1 || threads < 1)
                return 2;
            for (int m = 0; m < 3; ++m)
                if (std::strcmp(argv[4], MODE_NAMES[m]) == 0)
                    return run_child(WORKLOADS[w], threads, static_cast<ChildMode>(m));
            return 2;
        }
        char self[4096];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return 1;
        self[length] = '\0';
        std::vector<std::string> programs{self};
        for (int i = 1; i < argc; ++i)
            programs.emplace_back(argv[i]);
        return run_parent(programs);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "glyphkiln_thread_memory: %s\n", failure.what());
        return 1;
    }
}
