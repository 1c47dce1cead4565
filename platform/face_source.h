// A font file's face as the caches know it, and a face chosen for a font
// together with the styles that have to be synthesised on it.
#pragma once

#include <string>

// What the metrics need from a face's tables, read once when it is first opened.
struct FaceTables {
    int units_per_em;
    int win_ascent;
    int win_descent;
    int strike_out_position;
    int strike_out_size;
    int underline_position;
    int underline_thickness;
    int average_width;
    // OS/2 PANOSE proportion 9: full-width glyphs advance twice the average width.
    bool fixed_pitch;
    // False for faces with bitmap strikes only, such as colour emoji.
    bool scalable;
};

// Its address is the cache's face ID; records live until the process ends.
struct FaceSource {
    std::string path;
    int index;
    bool tables_read;
    FaceTables tables;
    // The gasp answer for the size asked last.
    int gasp_ppem;
    bool gasp_mono;
    // Glyph indexes of ASCII characters once found (0: not asked yet, or
    // not in the face), so that most text skips the cmap cache.
    unsigned ascii_glyphs[128];
};

struct FaceChoice {
    FaceSource* source;
    bool synthetic_bold;
    bool synthetic_italic;
};
