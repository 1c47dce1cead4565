// Reads the metrics tables of an opened face.
#pragma once

#include "platform/faces/face_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H

FaceTables read_face_tables(FT_Face face);

// Reads the tables into the source the first time any thread opens its face.
void publish_face_tables(FaceSource& source, FT_Face face);
