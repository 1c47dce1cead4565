// The trace lines calls write to the standard output, counted by content:
// the threads' lines must be the reference's lines of the same calls, each
// whole, none lost.
#pragma once

#include <map>
#include <string>

using LineCounts = std::map<std::string, long>;

LineCounts count_lines(const std::string& text);

// Adds every count of lines, times times, to total.
void add_lines(LineCounts& total, const LineCounts& lines, long times);

// Empty when expected and got hold the same lines as often, else the lines
// that differ.
std::string line_differences(const LineCounts& expected, const LineCounts& got);
