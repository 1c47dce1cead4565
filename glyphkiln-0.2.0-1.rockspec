-- Native build of glyphkiln for Lua 5.1 on Linux, from a checkout of this
-- tree: luarocks make glyphkiln-0.2.0-1.rockspec
rockspec_format = "3.0"
package = "glyphkiln"
version = "0.2.0-1"
source = {
   -- luarocks make builds the checkout it runs in and fetches nothing.
   url = "file://.",
}
description = {
   summary = "Renders a run of text with a system font into a 32-bit pixel buffer",
   detailed = [[
glyphkiln draws one run of text with an installed font into a BGRA buffer
whose alpha is the glyph coverage. Made as glyphkiln.dll for the Lua
scripting of AviUtl ExEdit on 32-bit Windows; this is its native build,
over FreeType, fontconfig and iconv.
]],
   labels = { "graphics", "text", "font" },
   license = "MIT",
}
dependencies = {
   "lua >= 5.1, < 5.2",
}
external_dependencies = {
   FREETYPE = { header = "freetype2/ft2build.h" },
   FONTCONFIG = { header = "fontconfig/fontconfig.h" },
   HARFBUZZ = { header = "harfbuzz/hb-ot.h" },
   FRIBIDI = { header = "fribidi/fribidi.h" },
}
build = {
   type = "cmake",
   variables = {
      CMAKE_BUILD_TYPE = "Release",
      CMAKE_INSTALL_PREFIX = "$(PREFIX)",
      GLYPHKILN_INSTALL_CMOD_DIR = "$(LIBDIR)",
      LUA_INCLUDE_DIR = "$(LUA_INCDIR)",
      GLYPHKILN_BUILD_TESTS = "OFF",
      GLYPHKILN_BUILD_EXAMPLES = "OFF",
   },
}
