// Faces: a font file's face as every thread knows it, its tables, and the
// metrics Windows derives from them.
#pragma once

#include "platform/faces/face_source.h"
#include "platform/faces/face_tables.h"
#include "platform/faces/font_metrics.h"
