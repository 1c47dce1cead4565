# 32-bit x86 Linux build with the host's multilib GCC and Debian's i386
# libraries (libfreetype-dev:i386, libfontconfig-dev:i386,
# liblua5.1-0-dev:i386). Its programs run on the amd64 build machine, so
# CMake does not treat it as a cross build (no CMAKE_SYSTEM_NAME).

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

# find_library looks in lib/i386-linux-gnu, and never in the amd64 folders.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib64 /lib64)

# FindFontconfig and FindFreetype ask pkg-config: only the i386 .pc files
# (and the architecture-independent ones).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
