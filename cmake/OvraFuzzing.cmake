# ovra_add_fuzzer(<name> SOURCES <files...> LIBS <targets...> CORPUS <dir> [MUTATIONS <n>]
#                 [INCLUDES <private include directories...>])
# One libFuzzer target (a file defining LLVMFuzzerTestOneInput) with its seed
# corpus; paths are relative to the calling file.
# - Fuzz build (OVRA_FUZZ, clang; scripts/fuzz.sh): the libFuzzer program
#   fuzz_<name>, listed with its corpus in fuzzers.txt of the build tree.
# - Build with tests: a replay program fed every seed file and <n> (default
#   200) deterministic mutations of each, registered as the CTest test
#   fuzz_<name>, so a seed or near-seed that crashes fails every build, with
#   or without clang.  In a build with both (the sanitizer test build
#   scripts/test.sh makes, which the fuzz run then uses) the replay program
#   is fuzz_<name>_replay.
if(OVRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "the fuzz build needs clang (CC=clang CXX=clang++)")
  endif()
  if(OVRA_SANITIZE)
    # The sanitizers come with OVRA_SANITIZE; everything gets the coverage
    # the fuzzer steers by, so one build serves the tests and the fuzzing.
    add_compile_options(-fsanitize=fuzzer-no-link)
  else()
    add_compile_options(-g -O1 -fno-omit-frame-pointer
      -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
  endif()
  add_custom_target(ovra_fuzzers)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "")
endif()

set(OVRA_FUZZ_ASAN_DEFAULTS ${CMAKE_SOURCE_DIR}/fuzz/asan_defaults.cpp)
# The replay program's main, built once for every replay.
if(OVRA_BUILD_TESTS)
  add_library(ovra_fuzz_replay_main OBJECT ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
endif()

function(ovra_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS;MUTATIONS" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(NOT F_CORPUS OR NOT F_SOURCES)
    message(FATAL_ERROR "ovra_add_fuzzer(${name}) needs SOURCES and CORPUS")
  endif()
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "ovra_add_fuzzer(${name}): no seed corpus ${corpus}")
  endif()
  if(NOT F_MUTATIONS)
    set(F_MUTATIONS 200)
  endif()
  set(target fuzz_${name})
  if(OVRA_FUZZ)
    add_executable(${target} ${F_SOURCES} ${OVRA_FUZZ_ASAN_DEFAULTS})
    target_link_libraries(${target} PRIVATE ${F_LIBS})
    target_include_directories(${target} PRIVATE ${F_INCLUDES})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    add_dependencies(ovra_fuzzers ${target})
    file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt "${target} ${corpus}\n")
  endif()
  if(OVRA_BUILD_TESTS)
    set(replay ${target})
    if(OVRA_FUZZ)
      set(replay ${target}_replay)
    endif()
    add_executable(${replay} ${F_SOURCES})
    target_link_libraries(${replay} PRIVATE ${F_LIBS} ovra_fuzz_replay_main)
    target_include_directories(${replay} PRIVATE ${F_INCLUDES})
    add_test(NAME ${target} COMMAND ${replay} -runs=${F_MUTATIONS} ${corpus})
    set_tests_properties(${target} PROPERTIES TIMEOUT 600)
  endif()
endfunction()
