// Fonts changing under a running host, in a private fontconfig file: the
// DejaVu folder and a folder of our own. The fonts are copies: of two DejaVu
// faces with their family renamed, drawn by the copy's name as the
// original's name draws (the name table draws nothing), and of IPAGothic,
// the one font there with kana. A name that no installed face has gives the
// substitute. Threads keep drawing the first copy, a size they have not
// drawn before at each call, while its file is cut short in place and
// written back whole; then the other two are installed at once, and the
// first removed once they have been found.
#include "tests/threads/font_changes.h"

#include "tests/threads/lua_worker.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* ORIGINAL_A = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* ORIGINAL_B = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* ORIGINAL_KANA = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* DEJAVU_FOLDER = "/usr/share/fonts/truetype/dejavu";
constexpr const char* KANA_NAME = "IPAGothic";
constexpr const char* LATIN_FACE = "DejaVu Sans";
// Hiragana a and katakana a in code page 932.
constexpr const char* HIRAGANA = "\x82\xa0";
constexpr const char* KATAKANA = "\x83\x41";
constexpr const char* TWIN_A = "DejaVu Sans Mono";
constexpr const char* TWIN_B = "DejaVu Serif";
constexpr const char* NAME_A = "KilnAa Sans Mono";
constexpr const char* NAME_B = "KilnBb Serif";
constexpr const char* UNKNOWN_NAME = "KilnZz Nowhere";
// What a font editor exporting into the folder leaves for a moment.
constexpr long CUT_SIZE = 4096;

// A user waits this long at most for an installed font to be found.
constexpr auto FOUND_WITHIN = std::chrono::seconds(30);
// Far beyond any call, sanitizers included: a thread that has not made its
// calls by then is stuck in one.
constexpr auto CALLS_WITHIN = std::chrono::seconds(120);

// Distinct sizes, so that each thread reads glyphs from the file at every
// call of the first phases.
constexpr int TABLE_CALLS = 96;
constexpr int UNLINKED_CALLS = 4;

const char* const texts[] = {"The quick brown fox", "jumps over 0123456789",
                             "Pack my box: 5 dozen jugs!", "WAVE AV To, Lazy dog."};

enum Phase { WHOLE, CUT, WRITTEN_BACK, SECOND_INSTALLED, SECOND_FOUND, FIRST_REMOVED, PHASES };
const char* const phase_names[] = {"whole",           "cut short",    "written back",
                                   "second installed", "second found", "first removed"};

std::mutex report_mutex;
std::atomic<int> failures{0};

void fail(const std::string& message)
{
    std::lock_guard<std::mutex> guard(report_mutex);
    if (failures.fetch_add(1) < 20)
        std::fprintf(stderr, "font changes: %s\n", message.c_str());
}

[[noreturn]] void give_up(const std::string& message)
{
    fail(message);
    std::fflush(stderr);
    _exit(1);
}

std::string file_bytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::string& bytes, std::ios::openmode mode)
{
    std::ofstream out(path, std::ios::binary | mode);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        give_up("cannot write " + path);
}

// Every "DejaVu" of the name table, in its one-byte and UTF-16BE records,
// becomes the six letters given.
std::string renamed(const char* path, const std::string& to)
{
    std::string font = file_bytes(path);
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(font.at(at)); };
    auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(byte(at) << 8 | byte(at + 1)); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    const std::string from = "DejaVu";
    std::string from16, to16;
    for (std::size_t i = 0; i < from.size(); ++i) {
        from16 += std::string(1, '\0') + from[i];
        to16 += std::string(1, '\0') + to[i];
    }
    int replaced = 0;
    for (std::size_t t = 0; font.size() > 12 && t < u16(4); ++t) {
        const std::size_t record = 12 + 16 * t;
        if (font.compare(record, 4, "name") != 0)
            continue;
        const std::size_t begin = u32(record + 8), end = begin + u32(record + 12);
        for (const auto& pair : {std::make_pair(from, to), std::make_pair(from16, to16)})
            for (std::size_t at = font.find(pair.first, begin);
                 at != std::string::npos && at + pair.first.size() <= end;
                 at = font.find(pair.first, at + 1)) {
                font.replace(at, pair.first.size(), pair.second);
                ++replaced;
            }
    }
    if (replaced == 0)
        give_up(std::string("no family name found to rename in ") + path);
    return font;
}

DrawCall call(const char* face, int k, const char* text = nullptr)
{
    DrawCall c{};
    c.text = text ? text : texts[k % 4];
    c.face = face;
    c.height = -(12 + k);
    c.color = 0x336699;
    c.spacing = 1;
    return c;
}

struct Logged {
    // At the call's start and end: a call that spans a change may draw
    // either way.
    Phase phase;
    Phase end_phase;
    int k;
    DrawResult result;
};

struct Expected {
    std::vector<DrawResult> first;
    std::vector<DrawResult> substitute;
};

struct Threads {
    std::atomic<Phase> phase{WHOLE};
    std::atomic<bool> stop{false};
    // Calls finished per thread and phase they started in.
    std::vector<std::atomic<int>> made;
    std::vector<std::vector<Logged>> logs;
    explicit Threads(int count) : made(static_cast<std::size_t>(count) * PHASES), logs(count) {}
};

void draw_first(const std::string& cpath, Threads& shared, int t, int stride)
{
    LuaWorker worker(cpath);
    if (!worker.error().empty())
        give_up("thread " + std::to_string(t) + ": " + worker.error());
    for (int k = 0; !shared.stop.load(); ++k) {
        const Phase phase = shared.phase.load();
        const int i = (t * stride + k) % TABLE_CALLS;
        const DrawResult result = worker.draw(call(NAME_A, i));
        shared.logs[t].push_back({phase, shared.phase.load(), i, result});
        shared.made[static_cast<std::size_t>(t) * PHASES + phase].fetch_add(1);
    }
}

// Until every thread has finished calls started in the phase.
void wait_for_calls(Threads& shared, int count, Phase phase, int calls)
{
    const auto deadline = Clock::now() + CALLS_WITHIN;
    for (int t = 0; t < count; ++t)
        while (shared.made[static_cast<std::size_t>(t) * PHASES + phase].load() < calls) {
            if (Clock::now() > deadline)
                give_up("thread " + std::to_string(t) + " made no " + std::to_string(calls) +
                        " calls with the file " + phase_names[phase] + ": a call never returned");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
}

// Draws until the call gives `wanted`; each other result must be `meanwhile`.
bool draws_within(LuaWorker& worker, const DrawCall& c, const DrawResult& wanted,
                  const DrawResult& meanwhile, const char* what)
{
    const auto start = Clock::now();
    while (Clock::now() - start < FOUND_WITHIN) {
        const DrawResult r = worker.draw(c);
        if (r == wanted) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            std::fprintf(stderr, "font changes: %s after %lld ms\n", what,
                         static_cast<long long>(ms.count()));
            return true;
        }
        if (!(r == meanwhile)) {
            fail(std::string(what) + ": meanwhile " + describe(r) + ", not " + describe(meanwhile));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fail(std::string(what) + ": not within 30 s");
    return false;
}

void check_logs(const Threads& shared, const Expected& expected)
{
    for (std::size_t t = 0; t < shared.logs.size(); ++t) {
        bool substituted = false;
        for (const Logged& l : shared.logs[t]) {
            const DrawResult& a = expected.first[l.k];
            const DrawResult& s = expected.substitute[l.k];
            const std::string which = "thread " + std::to_string(t) + ", size " +
                                      std::to_string(12 + l.k) + ", file " +
                                      phase_names[l.phase] + ": " + describe(l.result);
            if (l.phase == CUT || l.phase != l.end_phase) {
                // What it draws is the font's business; that it returns is ours.
                if (!l.result.error.empty())
                    fail(which);
            } else if (l.phase == FIRST_REMOVED) {
                // The face until the catalog sees it gone, then the substitute.
                if (l.result == s)
                    substituted = true;
                else if (substituted || !(l.result == a))
                    fail(which + ", expected " + (substituted ? "the substitute" : "either face"));
            } else if (!(l.result == a)) {
                fail(which + ", expected " + describe(a));
            }
        }
    }
}

} // namespace

bool font_changes_run(const std::string& cpath, int count, const std::string& folder)
{
    // Read when the module first draws.
    write_bytes(folder + "/fonts.conf",
                std::string("<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>") + DEJAVU_FOLDER +
                    "</dir>\n  <dir>" + folder + "/fonts</dir>\n  <cachedir>" + folder +
                    "/cache</cachedir>\n  <include ignore_missing=\"yes\">/etc/fonts/conf.d" +
                    "</include>\n</fontconfig>\n",
                std::ios::trunc);
    setenv("FONTCONFIG_FILE", (folder + "/fonts.conf").c_str(), 1);
    const std::string fonts = folder + "/fonts";
    std::filesystem::create_directories(fonts);
    const std::string path_a = fonts + "/kiln-a.ttf";
    const std::string font_a = renamed(ORIGINAL_A, "KilnAa");
    const std::string font_b = renamed(ORIGINAL_B, "KilnBb");
    write_bytes(path_a, font_a, std::ios::trunc);

    LuaWorker main_worker(cpath);
    if (!main_worker.error().empty())
        give_up("main thread: " + main_worker.error());
    Expected expected;
    for (int k = 0; k < TABLE_CALLS + UNLINKED_CALLS; ++k) {
        expected.first.push_back(main_worker.draw(call(TWIN_A, k)));
        expected.substitute.push_back(main_worker.draw(call(UNKNOWN_NAME, k)));
        if (expected.first.back().bytes == 0 || expected.first.back() == expected.substitute.back())
            give_up("size " + std::to_string(12 + k) + ": " + TWIN_A +
                    " draws nothing of its own: " + describe(expected.first.back()));
    }
    const DrawCall b_call = call(NAME_B, 0);
    const DrawResult b_expected = main_worker.draw(call(TWIN_B, 0));
    const DrawResult b_substitute = main_worker.draw(call(UNKNOWN_NAME, 0));
    if (b_expected == b_substitute)
        give_up(std::string(TWIN_B) + " draws as the substitute");
    // No face has kana yet: both draw the Latin face's missing glyph.
    const DrawResult kana_missing = main_worker.draw(call(LATIN_FACE, 20, HIRAGANA));
    if (!(kana_missing == main_worker.draw(call(LATIN_FACE, 20, KATAKANA))))
        give_up("kana are drawn before a font with kana is installed");

    // Sizes of the table, beyond what each thread's walk reaches in the first
    // phases.
    const int stride = TABLE_CALLS / count;
    const int phase_calls = std::max(2, stride / 4);
    Threads shared(count);
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back(draw_first, std::cref(cpath), std::ref(shared), t, stride);

    wait_for_calls(shared, count, WHOLE, phase_calls);
    if (truncate(path_a.c_str(), CUT_SIZE) != 0)
        give_up("cannot cut " + path_a);
    shared.phase.store(CUT);
    wait_for_calls(shared, count, CUT, phase_calls);
    // In place, as cp does: the same file, whole again.
    write_bytes(path_a, font_a, std::ios::in | std::ios::out);
    shared.phase.store(WRITTEN_BACK);
    wait_for_calls(shared, count, WRITTEN_BACK, phase_calls);

    // Written beside the folder and moved in whole, as an installer does,
    // both at once.
    std::filesystem::create_directories(folder + "/new");
    write_bytes(folder + "/new/kiln-b.ttf", font_b, std::ios::trunc);
    write_bytes(folder + "/new/kana.ttf", file_bytes(ORIGINAL_KANA), std::ios::trunc);
    std::filesystem::rename(folder + "/new", fonts + "/new");
    shared.phase.store(SECOND_INSTALLED);
    const bool found = draws_within(main_worker, b_call, b_expected, b_substitute,
                                    "the installed font was found");
    // Found in the same check: the kana this thread found no face for
    // before now come from the new font, at its own advance.
    const DrawResult kana = main_worker.draw(call(LATIN_FACE, 20, HIRAGANA));
    const DrawResult kana_own = main_worker.draw(call(KANA_NAME, 20, HIRAGANA));
    if (found && (kana == kana_missing || kana.width != kana_own.width))
        fail("a kana after the font with kana was installed: " + describe(kana) +
             "; in that font: " + describe(kana_own) + "; before: " + describe(kana_missing));

    // Right after a check found the change, every thread and this one draw
    // with the face the catalog now gives the first name, then its file goes:
    // sizes not drawn yet come from the removed file, which each face keeps
    // open, until the next check sees it gone.
    shared.phase.store(SECOND_FOUND);
    if (found && !(main_worker.draw(call(NAME_A, 0)) == expected.first[0]))
        fail("the first font after the second was found");
    wait_for_calls(shared, count, SECOND_FOUND, 1);
    std::filesystem::remove(path_a);
    shared.phase.store(FIRST_REMOVED);
    for (int k = TABLE_CALLS; found && k < TABLE_CALLS + UNLINKED_CALLS; ++k) {
        const DrawResult r = main_worker.draw(call(NAME_A, k));
        if (!(r == expected.first[k]))
            fail("the removed font, size " + std::to_string(12 + k) + ": " + describe(r) +
                 ", expected " + describe(expected.first[k]));
    }
    // A removed font is no longer found by name once the catalog sees it gone.
    if (found)
        draws_within(main_worker, call(NAME_A, 0), expected.substitute[0], expected.first[0],
                     "the removed font's name gave the substitute");
    wait_for_calls(shared, count, FIRST_REMOVED, 1);
    shared.stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    check_logs(shared, expected);
    return failures.load() == 0;
}

bool run_font_changes(const std::string& cpath, int count)
{
    std::string folder = (std::filesystem::temp_directory_path() / "glyphkiln-fonts-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "font changes: no temporary folder\n");
        return false;
    }
    const std::string threads = std::to_string(count);
    const pid_t child = fork();
    if (child == 0) {
        std::vector<const char*> args{"threads_host"};
        if (!cpath.empty()) {
            args.push_back("--cpath");
            args.push_back(cpath.c_str());
        }
        for (const char* a : {"font-changes-run", threads.c_str(), folder.c_str()})
            args.push_back(a);
        args.push_back(nullptr);
        execv("/proc/self/exe", const_cast<char* const*>(args.data()));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "font changes: the process died of signal %d\n", WTERMSIG(status));
        return false;
    }
    if (WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "font changes: exit status %d\n", WEXITSTATUS(status));
        return false;
    }
    return true;
}
