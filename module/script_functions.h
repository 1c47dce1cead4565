// The functions a script can call, as registered in the module table.
#pragma once

extern "C" {
#include <lua.h>
}

// Returns the module version, three numbers (cmake/version.cmake).
int get_ver(lua_State* L);

// Draws the text (code page 932, with code-point escapes) in the face with
// height, color, spacing, weight, italic and strikeout; returns the pixel
// buffer (or a null light userdata), the width or a negative status, the
// height, the x origin and 0.
int drawtextcalcalpha(lua_State* L);
