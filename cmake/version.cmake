# The module's version, written here alone: get_ver's three numbers, the
# rockspec's version and the release archives' names. The DLL's version
# resource has four numbers, a 0 before these three.
#
# Included before project(); `cmake -P cmake/version.cmake` prints it.
set(GLYPHKILN_VERSION 0.2.0)

if(NOT GLYPHKILN_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "GLYPHKILN_VERSION ${GLYPHKILN_VERSION} is not three numbers")
endif()
set(GLYPHKILN_VERSION_MAJOR ${CMAKE_MATCH_1})
set(GLYPHKILN_VERSION_MINOR ${CMAKE_MATCH_2})
set(GLYPHKILN_VERSION_PATCH ${CMAKE_MATCH_3})
set(GLYPHKILN_RESOURCE_VERSION 0.${GLYPHKILN_VERSION})

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${GLYPHKILN_VERSION})
endif()
