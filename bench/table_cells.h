// Cells of the printed Markdown tables, alike in both benchmark programs.
#pragma once

#include <string>

// Microseconds: two decimals below 100, none from 100 on; "–" for a
// negative value, which stands for a missing measurement.
std::string micros(double value);

// numerator / denominator with two decimals; "–" when either is missing
// (negative) or the denominator is 0.
std::string ratio(double numerator, double denominator);

// A bitmap's size as W×H.
std::string size_text(int width, int height);
