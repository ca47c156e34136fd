# ovra_add_test(<name> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest program and registers it with CTest.  Test data under
# the calling directory's tests/data is reachable through OVRA_TEST_DATA.
if(OVRA_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
endif()

function(ovra_add_test name)
  if(NOT OVRA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    OVRA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    OVRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    OVRA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(CMAKE_CROSSCOMPILING)
    # The board's build keeps its release flags for everything the tests
    # prove (libraries and programs); the tests' own code, which the board
    # never gets, compiles for building quickly instead.
    target_compile_options(${name} PRIVATE -Og)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
