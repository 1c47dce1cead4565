# A Lua 5.1 interpreter of this build's own architecture (the 32-bit build
# of tools/test.sh, where Debian installs no lua5.1 program): lua.c from the
# Lua source over Debian's liblua5.1 of that architecture.

set(GLYPHKILN_LUA_SOURCE_DIR "" CACHE PATH "Unpacked Lua 5.1 source tree (Debian's lua5.1 source package)")
if(EXISTS "${GLYPHKILN_LUA_SOURCE_DIR}/src/lua.c")
    add_executable(lua ${GLYPHKILN_LUA_SOURCE_DIR}/src/lua.c)
    target_link_libraries(lua PRIVATE glyphkiln_lua_library)
    target_compile_definitions(lua PRIVATE LUA_USE_POSIX)
    # Third-party code, built as shipped.
    target_compile_options(lua PRIVATE -w)
else()
    message(STATUS "No GLYPHKILN_LUA_SOURCE_DIR: no Lua interpreter is built")
endif()
