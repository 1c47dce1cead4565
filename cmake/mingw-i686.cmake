# Cross build for 32-bit Windows with Debian's MinGW-w64 i686 toolchain.
#
# Thread model: posix (the -posix drivers, whatever the alternatives point
# to). The module itself starts no threads and works with either model, but
# GoogleTest needs std::mutex and std::condition_variable, which GCC 12's
# win32 model lacks. winpthread is linked in statically with the rest of the
# runtime (cmake/windows.cmake), so no libwinpthread-1.dll is needed.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
