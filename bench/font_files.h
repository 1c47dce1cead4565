// Font files as fontconfig picks them for a family, read into memory once, so
// that every engine draws with the same file.
#pragma once

#include <string>
#include <vector>

struct FontFile {
    std::string family;
    std::string path;
    int index;
    std::vector<unsigned char> bytes;
    // From the OS/2 table: what a cell height turns into a pixel size with.
    int units_per_em;
    int win_ascent;
    int win_descent;
};

// Throws std::runtime_error when no installed face has exactly that family.
FontFile find_font_file(const std::string& family);

// Pixels per em that give a cell of at most height pixels (height > 0), the
// way the Win32 font mapper turns a positive height into a size.
int ppem_for_cell_height(const FontFile& font, int height);
