# GoogleTest for the Windows build: Debian's googletest sources compiled with
# the cross compiler (the installed libgtest is for the build machine).
set(GLYPHKILN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(BUILD_GMOCK OFF CACHE BOOL "Builds the googlemock subproject")
set(INSTALL_GTEST OFF CACHE BOOL "Enable installation of googletest")
set(gtest_disable_pthreads ON CACHE BOOL "Disable uses of pthreads in gtest")
add_subdirectory(${GLYPHKILN_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest_main ALIAS gtest_main)
endif()
