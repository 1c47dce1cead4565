# Tests of the Windows build under Wine. The fixture "wine" creates the
# build's prefix once and keeps one wineserver for the whole ctest run (also
# with -j); every test of the including folder requires it.
if(NOT CMAKE_CROSSCOMPILING)
    return()
endif()

set(wine_server sh ${PROJECT_SOURCE_DIR}/cmake/wine-server.sh)
add_test(NAME wine.start COMMAND ${wine_server} start ${GLYPHKILN_WINE_PREFIX} ${GLYPHKILN_WINDOWS_ARCH})
add_test(NAME wine.stop COMMAND ${wine_server} stop ${GLYPHKILN_WINE_PREFIX})
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)

# Runs when the folder's tests are all declared.
function(glyphkiln_require_wine)
    get_property(tests DIRECTORY PROPERTY TESTS)
    list(REMOVE_ITEM tests wine.start wine.stop)
    if(tests)
        set_property(TEST ${tests} APPEND PROPERTY FIXTURES_REQUIRED wine)
    endif()
endfunction()
cmake_language(DEFER CALL glyphkiln_require_wine)
