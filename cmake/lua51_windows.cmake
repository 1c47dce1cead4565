# Lua 5.1 for the Windows build, compiled from Debian's lua5.1 source package
# (tools/setup.sh DIR unpacks it): lua51.dll, the library every Lua host on
# Windows shares, and lua.exe, which runs the Lua tests under Wine.

set(GLYPHKILN_LUA_SOURCE_DIR "" CACHE PATH "Unpacked Lua 5.1 source tree (Debian's lua5.1 source package)")
if(NOT EXISTS "${GLYPHKILN_LUA_SOURCE_DIR}/src/lua.h")
    message(FATAL_ERROR
        "GLYPHKILN_LUA_SOURCE_DIR='${GLYPHKILN_LUA_SOURCE_DIR}' holds no Lua 5.1 source; "
        "unpack one with tools/setup.sh DIR and pass -DGLYPHKILN_LUA_SOURCE_DIR=DIR")
endif()

set(lua_src ${GLYPHKILN_LUA_SOURCE_DIR}/src)
file(GLOB lua_library_sources CONFIGURE_DEPENDS ${lua_src}/*.c)
# The interpreter, the compiler and the compiler's listing are programs.
list(REMOVE_ITEM lua_library_sources ${lua_src}/lua.c ${lua_src}/luac.c ${lua_src}/print.c)

add_library(lua51 SHARED ${lua_library_sources})
target_include_directories(lua51 PUBLIC ${lua_src})
# Exports the API from the DLL; its users import it.
target_compile_definitions(lua51 PUBLIC LUA_BUILD_AS_DLL)
# Third-party code, built as shipped.
target_compile_options(lua51 PRIVATE -w)
set_target_properties(lua51 PROPERTIES PREFIX "" OUTPUT_NAME lua51)

add_executable(lua ${lua_src}/lua.c)
target_link_libraries(lua PRIVATE lua51)
target_compile_options(lua PRIVATE -w)
