#include "tests/windows_threads/trace_lines.h"

#include <cstddef>
#include <set>

LineCounts count_lines(const std::string& text)
{
    LineCounts counts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++counts[text.substr(start, end - start)];
        start = end + 1;
    }
    return counts;
}

void add_lines(LineCounts& total, const LineCounts& lines, long times)
{
    if (times == 0)
        return;
    for (const auto& entry : lines)
        total[entry.first] += entry.second * times;
}

std::string line_differences(const LineCounts& expected, const LineCounts& got)
{
    std::set<std::string> lines;
    for (const auto& entry : expected)
        lines.insert(entry.first);
    for (const auto& entry : got)
        lines.insert(entry.first);
    std::string differences;
    for (const std::string& line : lines) {
        const auto e = expected.find(line);
        const auto g = got.find(line);
        const long wanted = e == expected.end() ? 0 : e->second;
        const long written = g == got.end() ? 0 : g->second;
        if (wanted != written)
            differences += "\n  \"" + line + "\": " + std::to_string(written) + " times, expected " +
                           std::to_string(wanted);
    }
    return differences;
}
