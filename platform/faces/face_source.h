// A font file's face as the caches know it, and a face chosen for a font
// together with the styles that have to be synthesised on it.
#pragma once

#include "platform/faces/glyph_index_table.h"

#include <atomic>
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
    // OS/2 sTypoDescender, negative below the baseline.
    int typo_descender;
    // OS/2 PANOSE proportion 9: full-width glyphs advance twice the average width.
    bool fixed_pitch;
    // False for faces with bitmap strikes only, such as colour emoji.
    bool scalable;
    // OS/2 code page bits of a Chinese, Japanese or Korean code page: the
    // faces that have a vertical form.
    bool east_asian;
};

// Its address is the key of its faces and glyphs in the caches. Owned by the font
// catalog, shared by all threads: path and index never change; the tables
// are written once, when a thread first opens the face, and published by
// tables_read, so a thread that has opened the face itself sees them.
struct FaceSource {
    std::string path;
    int index;
    std::atomic<bool> tables_read;
    FaceTables tables;
    // The characters' glyph indexes once found, so that most text needs no
    // face at all.
    GlyphIndexTable glyph_indexes;
};

struct FaceChoice {
    FaceSource* source;
    bool synthetic_bold;
    bool synthetic_italic;
};
