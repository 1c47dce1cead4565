# Native build: Debian's Lua 5.1 headers, the stand-in platform layer.

# Calls into shared libraries (libc, FreeType, the TLS resolver for every
# thread's state) through the GOT, without a PLT stub each: a drawing of one
# character makes about a hundred.
add_compile_options(-fno-plt)

find_path(LUA_INCLUDE_DIR lua.h PATH_SUFFIXES lua5.1 REQUIRED)
add_library(glyphkiln_lua_headers INTERFACE)
target_include_directories(glyphkiln_lua_headers INTERFACE ${LUA_INCLUDE_DIR})

# The interpreter that loads the module provides the Lua API (lua5.1 or
# luajit), so the module itself links no Lua library.
find_library(LUA_LIBRARY NAMES lua5.1 REQUIRED)
add_library(glyphkiln_lua_library INTERFACE)
target_link_libraries(glyphkiln_lua_library INTERFACE glyphkiln_lua_headers ${LUA_LIBRARY})

# The interpreters run the tests; building the module alone (luarocks) needs
# neither.
if(GLYPHKILN_BUILD_TESTS)
    find_program(LUA51_EXECUTABLE lua5.1 REQUIRED)
    find_program(LUAJIT_EXECUTABLE luajit REQUIRED)
    set(GLYPHKILN_LUA_INTERPRETERS lua5.1=${LUA51_EXECUTABLE} luajit=${LUAJIT_EXECUTABLE})
endif()
set(GLYPHKILN_MODULE_SUFFIX .so)

add_subdirectory(${PROJECT_SOURCE_DIR}/platform ${PROJECT_BINARY_DIR}/platform)

function(glyphkiln_finish_module target)
    # Only the Lua entry leaves the module, template instances of the C++
    # library included.
    target_link_options(${target} PRIVATE
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/module/exports.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
        ${PROJECT_SOURCE_DIR}/module/exports.map)
endfunction()
