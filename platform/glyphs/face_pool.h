// The process's FreeType library and its open faces. An FT_Face may be used
// by one thread at a time, so faces are lent: a thread takes an idle face of
// the source, or opens another when none is idle, and gives it back when its
// call ends. A face is open once for each thread using it at the same
// moment, not once for each thread that ever drew with it.
#pragma once

#include "platform/faces/faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H

// The sizes made on a face go with it, the most recently used first.
constexpr int LENT_FACE_SIZES_MAX = 4;

// A size as FreeType's cache manager asked for one: pixels, or 26.6 points
// at 72 dpi (which selects the bitmap strike of that size).
struct SizeRequest {
    FT_UInt width;
    FT_UInt height;
    bool pixels;
};

// Lent to one thread at a time; its fields are that thread's until given back.
struct LentFace {
    FaceSource* source;
    FT_Face face;
    // The pool's and the source's generations when it was opened: a face
    // opened before its source was retired is closed when given back.
    unsigned pool_generation;
    unsigned source_generation;
    // What FreeType allocated for it, opening it and making its sizes:
    // mostly the tables it read and the sizes' hinting state.
    std::size_t bytes;
    int size_count;
    SizeRequest size_requests[LENT_FACE_SIZES_MAX];
    FT_Size sizes[LENT_FACE_SIZES_MAX];
    // Memory ran out while it was in use: FreeType may have left it unusable.
    bool spoiled;
    // While idle: the pool's list, the least recently given back last.
    LentFace* newer;
    LentFace* older;
};

// The pool is made by its first holder (false when FreeType cannot be set
// up; a later hold tries again). At unload or exit its idle faces are closed,
// and its library too once no thread holds it.
bool hold_face_pool();
void let_go_face_pool();

// The library, to render outlines with; only while held.
FT_Library face_pool_library();

// An idle face of the source, or one opened now; null, with *error, when the
// file cannot be opened or memory ran out. Only while held.
LentFace* lend_face(FaceSource* source, FT_Error* error);

// Back to the pool; closed instead when spoiled, retired, or beyond the
// idle faces kept.
void give_back_face(LentFace* face);

// The faces of source (of every source when null) are opened afresh from now
// on: the idle ones are closed at once, the lent ones when given back.
void retire_faces(const FaceSource* source);

// Everything the pool keeps of source (its idle faces, its file) let go, for
// a record that is about to go; a face of it lent now is closed when given back.
void forget_face_source(const FaceSource* source);

// The face's active size set to the request, made on it when it has none
// such; null on error (*error).
FT_Size lent_face_size(LentFace* face, SizeRequest request, FT_Error* error);
