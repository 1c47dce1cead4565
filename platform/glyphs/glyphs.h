// Glyphs: the process's FreeType faces and store of rendered glyphs, each
// thread's caches and memo, and a glyph's image from whichever source serves it.
#pragma once

#include "platform/glyphs/face_pool.h"
#include "platform/glyphs/ft_cache.h"
#include "platform/glyphs/glyph_image.h"
#include "platform/glyphs/glyph_outline.h"
#include "platform/glyphs/glyph_store.h"
#include "platform/glyphs/kept_glyph.h"
#include "platform/glyphs/table_face.h"
