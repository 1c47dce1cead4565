# Cross build for 32-bit Windows with Debian's MinGW-w64 i686 toolchain
# (g++-mingw-w64-i686); the rules of both targets are in cmake/mingw.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(GLYPHKILN_MINGW_TARGET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
