#include "bench/table_cells.h"

#include <cstdio>

std::string micros(double value)
{
    if (value < 0)
        return "–";
    char text[32];
    std::snprintf(text, sizeof text, value < 100 ? "%.2f" : "%.0f", value);
    return text;
}

std::string ratio(double numerator, double denominator)
{
    if (numerator < 0 || denominator <= 0)
        return "–";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", numerator / denominator);
    return text;
}

std::string size_text(int width, int height)
{
    return std::to_string(width) + "×" + std::to_string(height);
}
