// glyphkiln_dll_bench: the drawing workloads through glyphkiln.dll, loaded
// with require into a state of lua51.dll, timed from C and from a Lua loop;
// a Markdown table of median microseconds per call.
// usage: glyphkiln_dll_bench [--repetitions=N] [--min-time=SECONDS] [MODULE_PATTERN]
// MODULE_PATTERN is package.cpath for the module, by default the program's
// own folder.
#include "bench/table_cells.h"
#include "bench/windows/dll_host.h"
#include "bench/windows/repetitions.h"
#include "bench/workload_texts.h"
#include "tests/support/windows/cp932_text.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Options {
    int repetitions = 9;
    double seconds = 0.2;  // per repetition
    std::string module_pattern;
};

struct Measured {
    WorkloadText text;
    DrawArguments arguments;
    DrawOutput output;
};

const char* flag_value(const char* argument, const char* flag)
{
    const std::size_t length = std::strlen(flag);
    return std::strncmp(argument, flag, length) == 0 ? argument + length : nullptr;
}

Options read_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (const char* value = flag_value(argv[i], "--repetitions=")) {
            options.repetitions = std::atoi(value);
            if (options.repetitions < 1)
                throw std::runtime_error("--repetitions wants a count of at least 1");
        } else if (const char* value = flag_value(argv[i], "--min-time=")) {
            options.seconds = std::atof(value);
            if (!(options.seconds > 0))
                throw std::runtime_error("--min-time wants seconds above 0");
        } else if (argv[i][0] == '-') {
            throw std::runtime_error(std::string("unknown option ") + argv[i]);
        } else {
            options.module_pattern = argv[i];
        }
    }
    if (options.module_pattern.empty())
        options.module_pattern = pattern_beside_program();
    return options;
}

std::vector<Measured> prepare(lua_State* L)
{
    std::vector<Measured> measured;
    for (const WorkloadText& text : workload_texts()) {
        std::size_t characters = 0;
        DrawArguments arguments{utf8_to_cp932(text.utf8, &characters), text.family,
                                text.height, TEXT_COLOR};
        if (characters != text.characters)
            throw std::runtime_error(text.name + ": the text has the wrong length");
        const DrawOutput output = draw_checked(L, arguments);
        if (output.width < 1 || output.height < 1 || !output.has_coverage)
            throw std::runtime_error(text.name + ": glyphkiln.dll drew nothing (width " +
                                     std::to_string(output.width) + ")");
        measured.push_back({text, arguments, output});
    }
    return measured;
}

void require_drawn(const Measured& m, const DrawOutput& output, const char* how)
{
    if (output.width != m.output.width || output.height != m.output.height ||
        !output.has_coverage)
        throw std::runtime_error(m.text.name + " " + how + ": a different drawing");
}

Timed timed_call(std::string name, std::function<void(long)> run, std::function<void()> check)
{
    Timed timed;
    timed.name = std::move(name);
    timed.run = std::move(run);
    timed.check = std::move(check);
    return timed;
}

std::vector<Timed> timed_calls(lua_State* L, const std::vector<Measured>& measured)
{
    std::vector<Timed> timed;
    for (const Measured& m : measured) {
        const Measured* w = &m;
        timed.push_back(timed_call(
            m.text.name + "/from_c", [L, w](long count) { draw_from_c(L, w->arguments, count); },
            [L, w] { require_drawn(*w, draw_checked(L, w->arguments), "from C"); }));
        // The last call of each loop is the one checked.
        auto last = std::make_shared<DrawOutput>();
        timed.push_back(timed_call(
            m.text.name + "/from_lua",
            [L, w, last](long count) { *last = draw_from_lua(L, w->arguments, count); },
            [w, last] { require_drawn(*w, *last, "from Lua"); }));
    }
    return timed;
}

std::string table(const std::vector<Measured>& measured, const std::vector<Timed>& timed)
{
    std::string out = "| workload | glyphkiln.dll W×H | from C µs | from Lua µs |\n"
                      "|---|---|---|---|\n";
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const Measured& m = measured[i];
        out += "| " + m.text.name + " | " + size_text(m.output.width, m.output.height) + " | " +
               micros(median(timed[2 * i].micros_per_call)) + " | " +
               micros(median(timed[2 * i + 1].micros_per_call)) + " |\n";
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // The table's UTF-8 goes out as it is, with no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    try {
        const Options options = read_options(argc, argv);
        const LuaState state = bench_state(options.module_pattern);
        const std::vector<Measured> measured = prepare(state.get());
        std::vector<Timed> timed = timed_calls(state.get(), measured);
        std::fprintf(stderr, "glyphkiln_dll_bench: %u benchmarks, %d repetitions of about %g s\n",
                     static_cast<unsigned>(timed.size()), options.repetitions, options.seconds);
        run_interleaved(timed, options.repetitions, options.seconds);
        std::printf("Median microseconds per call (QueryPerformanceCounter), %d repetitions:\n\n%s",
                    options.repetitions, table(measured, timed).c_str());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "glyphkiln_dll_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
