// The FreeType baseline as a Lua module's function would be: called from Lua
// with the text in UTF-8, drawing into a new userdata that Lua allocates and
// collects, the way glyphkiln's output is.
#pragma once

#include "bench/font_files.h"
#include "bench/ft_baseline.h"

extern "C" {
#include <lua.h>
}

#include <string>

// Stores in L's registry under key a function (text, ...) -> pixels, width,
// height that draws text in font at ppem with the colour given as its fourth
// argument; the other arguments are ignored, so that it is called as
// drawtextcalcalpha is. baseline and font must outlive L's use of it.
void register_lua_baseline(lua_State* L, const std::string& key, FtBaseline& baseline,
                           const FontFile& font, int ppem);
