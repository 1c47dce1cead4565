// Font records from CreateFontW's arguments, and the font a context holds.
#pragma once

#include "platform/front/handles.h"

// Fills the record for the height, weight, styles and UTF-8 face name; false
// when no installed font can be opened.
bool build_font(FontRecord* font, int height, int weight, bool italic, bool underline,
                bool strike_out, const char* name);

// The stock font a fresh context holds: the substitute face at height 0.
bool resolve_default_font(FontRecord* font);

// Forgets the last measured run (its faces may have changed under it).
void forget_measured_run();

// The font selected in a context, resolving the stock font on first use; null
// when no font can be opened at all.
const FontRecord* selected_font(DcRecord* dc);
