// Font records from CreateFontW's arguments.
#pragma once

#include "platform/base/base.h"

// Fills the record for the height, weight, styles and UTF-8 face name; false
// when no installed font can be opened.
bool build_font(FontRecord* font, int height, int weight, bool italic, bool underline,
                bool strike_out, const char* name);

// The stock font a fresh context holds: the substitute face at height 0.
bool resolve_default_font(FontRecord* font);
