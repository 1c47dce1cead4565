// Faces: a font file's face as all threads know it, its tables, the metrics Windows derives.
#pragma once

#include "platform/faces/face_source.h"
#include "platform/faces/face_stream.h"
#include "platform/faces/face_tables.h"
#include "platform/faces/glyph_index_table.h"
#include "platform/faces/font_metrics.h"
