# Windows build (MinGW-w64 i686 or x86_64): real Win32 GDI, Lua 5.1 built
# from source, the version resource; tests run under Wine when
# cross-compiling.

enable_language(RC)

# A Windows program finds its DLLs beside it, under Wine too: the programs,
# lua51.dll and glyphkiln.dll all go to one folder.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# No MinGW runtime DLL travels with the module: libgcc, libstdc++ and
# winpthread are linked in. The system DLLs and lua51.dll stay imports (their
# .a files are import libraries).
add_link_options(-static)

if(CMAKE_CROSSCOMPILING)
    # Every test program runs in a Wine prefix of this build tree; the test
    # fixture "wine" (cmake/windows_tests.cmake) keeps its server running.
    # Unix paths passed to them (scripts, the module pattern) work as they
    # are: Wine reads "/x" on the current drive, Z:, the root of the host's
    # file system, as long as the working folder is a host folder.
    set(GLYPHKILN_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine)
    # The tree's Windows architecture, by the names Wine and the release
    # archives give it. A prefix is 32- or 64-bit from its creation on; a
    # 32-bit one runs the 32-bit DLL as a 32-bit Windows does, without WoW64.
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(GLYPHKILN_WINDOWS_ARCH win64)
    else()
        set(GLYPHKILN_WINDOWS_ARCH win32)
    endif()
    set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${GLYPHKILN_WINE_PREFIX})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/lua51_windows.cmake)

add_library(glyphkiln_lua_headers INTERFACE)
target_include_directories(glyphkiln_lua_headers INTERFACE ${GLYPHKILN_LUA_SOURCE_DIR}/src)
target_compile_definitions(glyphkiln_lua_headers INTERFACE LUA_BUILD_AS_DLL)

# On Windows a module imports the Lua API from lua51.dll.
add_library(glyphkiln_lua_library INTERFACE)
target_link_libraries(glyphkiln_lua_library INTERFACE glyphkiln_lua_headers lua51)

# The add_test command of a target runs it through the emulator.
set(GLYPHKILN_LUA_INTERPRETERS wine=lua)
set(GLYPHKILN_MODULE_SUFFIX .dll)

add_library(glyphkiln_platform INTERFACE)
target_link_libraries(glyphkiln_platform INTERFACE gdi32 user32 kernel32)

function(glyphkiln_finish_module target)
    # The def file names the one export (and so turns off MinGW's export of
    # every symbol); the version resource is linked in.
    configure_file(${PROJECT_SOURCE_DIR}/resources/version.rc.in
        ${PROJECT_BINARY_DIR}/generated/version.rc @ONLY)
    target_sources(${target} PRIVATE
        ${PROJECT_SOURCE_DIR}/module/glyphkiln.def
        ${PROJECT_BINARY_DIR}/generated/version.rc)
    target_link_libraries(${target} PRIVATE glyphkiln_lua_library)
    # What users install carries no symbol table (half of its size).
    target_link_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
    # No link time in the headers: the same sources give the same DLL, and
    # so the same release archive.
    target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp)
endfunction()
