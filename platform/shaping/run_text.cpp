#include "platform/shaping/run_text.h"

#include "platform/runs/runs.h"

void read_run_text(const WCHAR* text, int n, RunText* run)
{
    run->code_points.clear();
    run->unit_of.clear();
    run->code_points.reserve(static_cast<std::size_t>(n));
    run->unit_of.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n;) {
        const TextChar c = read_char(text, n, i);
        run->code_points.push_back(c.code_point);
        run->unit_of.push_back(i);
        i += c.units;
    }
    run->unit_of.push_back(n);
}
