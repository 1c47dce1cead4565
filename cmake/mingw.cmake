# Cross build for Windows with Debian's MinGW-w64 toolchain of one target;
# cmake/mingw-i686.cmake and cmake/mingw-x86_64.cmake set GLYPHKILN_MINGW_TARGET
# (the tools' prefix) and CMAKE_SYSTEM_PROCESSOR, then include this file.
#
# Thread model: posix (the -posix drivers, whatever the alternatives point
# to). The module itself starts no threads and works with either model, but
# GoogleTest needs std::mutex and std::condition_variable, which GCC 12's
# win32 model lacks. winpthread is linked in statically with the rest of the
# runtime (cmake/windows.cmake), so no libwinpthread-1.dll is needed.

set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${GLYPHKILN_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLYPHKILN_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${GLYPHKILN_MINGW_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GLYPHKILN_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
