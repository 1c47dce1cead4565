# Cross build for 64-bit Windows with Debian's MinGW-w64 x86_64 toolchain
# (g++-mingw-w64-x86-64); the rules of both targets are in cmake/mingw.cmake.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(GLYPHKILN_MINGW_TARGET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
