# Helpers that give every folder the same library, test and benchmark shape.

option(ZNV_PCH "Compile libraries and tests over shared precompiled headers" ON)
set(ZNV_LIBRARY_BATCH 8 CACHE STRING "Library sources compiled together in one unit (0: a whole folder)")
set(ZNV_TEST_BATCH 8 CACHE STRING "Test files compiled together in one unit (0: a whole folder)")

add_library(znv_warnings INTERFACE)
target_compile_options(znv_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(ZNV_WERROR)
  target_compile_options(znv_warnings INTERFACE -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Fields that file and wire layouts hold without the code reading them yet are as the design has them.
  target_compile_options(znv_warnings INTERFACE -Wno-unused-private-field)
endif()
if(ZNV_SANITIZE)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis under the sanitizers reports uninitialised values inside the standard library.
    target_compile_options(znv_warnings INTERFACE -Wno-maybe-uninitialized)
  endif()
  add_compile_options(-fsanitize=${ZNV_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZNV_SANITIZE})
endif()
if(ZNV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZNV_FUZZ needs clang: the fuzz targets are built with libFuzzer")
  endif()
  # libFuzzer's coverage hooks go into the fuzz targets and every library they link
  # (znv_fuzz_coverage, once every target is known); only the fuzz targets link its main.
endif()

# Target name of a source folder: "client/core" -> "znv_client_core".
function(znv_folder_target out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^tests/" "" rel "${rel}")
  string(REPLACE "/" "_" rel "${rel}")
  set(${out} "znv_${rel}" PARENT_SCOPE)
endfunction()

# The standard library headers are most of every compile unit's text: they come precompiled once
# for every library (compiled as the libraries are: position-independent code, the warnings).
function(znv_std_pch_target name)
  add_library(${name} STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(${name} PRIVATE znv_warnings)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
  target_precompile_headers(${name} PRIVATE
    <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <deque> <functional>
    <list> <map> <memory> <mutex> <set> <sstream> <string> <thread> <unordered_map> <vector>)
endfunction()
znv_std_pch_target(znv_std_pch)
if(ZNV_FUZZ)
  # clang takes a precompiled header only under the same coverage hooks: the libraries the fuzz
  # targets link have one of their own.
  znv_std_pch_target(znv_std_fuzz_pch)
  target_compile_options(znv_std_fuzz_pch PRIVATE -fsanitize=fuzzer-no-link)
endif()

# znv_library([OBJECT] [NO_PCH] [DEPS targets...] [PRIVATE_DEPS targets...] [SOURCES extra...])
# One library per folder, from every .cpp/.c in the folder (not below it).
# OBJECT: a folder whose objects another folder's library builds in (the toolkit's elements); classes
# that are created by name are bound by a registration function, never by static initialisers.
# NO_PCH for a folder whose dependencies define macros of their own (the shared precompiled
# header is valid only under the same definitions).
function(znv_library)
  cmake_parse_arguments(A "OBJECT;NO_PCH" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  znv_folder_target(name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs AND NOT A_SOURCES)
    # A folder with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  if(A_OBJECT)
    add_library(${name} OBJECT ${srcs} ${A_SOURCES})
  else()
    add_library(${name} STATIC ${srcs} ${A_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS} znv_warnings)
  # Nothing compiles before the layer check has passed (cmake/ZnvLayers.cmake).
  add_dependencies(${name} znv_layer_check)
  # Sources compile in batches (headers parsed once a batch): names at file scope must differ
  # between the sources of one folder; helpers they share go in a header.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZNV_LIBRARY_BATCH})
  if(ZNV_PCH AND NOT A_NO_PCH)
    target_precompile_headers(${name} REUSE_FROM znv_std_pch)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A class with a member of a type from an unnamed namespace; in a batch GCC takes its source for a header.
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endfunction()

# What every test needs of its environment, set by CTest itself so that a plain `ctest` in any
# build folder (even under `env -i`) runs as scripts/test does: openal-soft's null device, Mesa's
# software renderer and the sanitizers' options.
# ZNV_ENVIRONMENT_PROVIDED turns a skip for a missing device or font into a failure
# (tests/support/provided.h): scripts/install-deps provides them all.
# Mesa draws on the test's own thread (LP_NUM_THREADS=0): tests run as many at a time as there
# are cores, and its raster threads would only add a fifth to the work in handing it round.
set(ZNV_TEST_ENVIRONMENT ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=0 ZNV_ENVIRONMENT_PROVIDED=1)
if(ZNV_SANITIZE)
  # No test draws there (Mesa is not built for the sanitizers); the cache's own threads would be
  # more of Mesa's that the thread sanitizer cannot see into.
  list(APPEND ZNV_TEST_ENVIRONMENT MESA_SHADER_CACHE_DISABLE=true)
else()
  # Every drawing test is a process of its own that starts Mesa afresh, and LLVM compiling the
  # same shaders again was about half of such a test's CPU time: the compiled shaders are kept
  # once for the whole build folder (never in the home folder), keyed by their source and
  # state, so a test draws with exactly the code it would have compiled.
  list(APPEND ZNV_TEST_ENVIRONMENT MESA_SHADER_CACHE_DISABLE=false
    MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/mesa-shader-cache)
endif()
if(ZNV_SANITIZE MATCHES "undefined")
  list(APPEND ZNV_TEST_ENVIRONMENT UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
endif()
if(ZNV_SANITIZE MATCHES "address")
  # The leak check at a program's end, without what libraries built without it keep to the end.
  list(APPEND ZNV_TEST_ENVIRONMENT LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan_suppressions.txt)
endif()
if(ZNV_SANITIZE MATCHES "thread")
  list(APPEND ZNV_TEST_ENVIRONMENT
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan_suppressions.txt)
endif()

# znv_test_environment(tests... [ENVIRONMENT extra...]): gives tests added with add_test() the
# environment above and the extra variables.
function(znv_test_environment)
  cmake_parse_arguments(A "" "" "ENVIRONMENT" ${ARGN})
  set(environment ${ZNV_TEST_ENVIRONMENT} ${A_ENVIRONMENT})
  set_tests_properties(${A_UNPARSED_ARGUMENTS} PROPERTIES ENVIRONMENT "${environment}")
endfunction()

# znv_thread_check_programs(targets...): programs the target znv_thread_checks builds (the test
# programs labelled threads and the programs of the end-to-end run).
function(znv_thread_check_programs)
  set_property(GLOBAL APPEND PROPERTY ZNV_THREAD_CHECK_PROGRAMS ${ARGN})
endfunction()

# Which test programs this build folder compiles, so that CI compiles each test file once:
#   all        every test program (a developer's build folder; the default)
#   plain      the Mesa tests (label gl) and the PLAIN_ONLY files: the GCC pass of scripts/test
#   sanitized  every other test file: the sanitizer passes of scripts/test
set(ZNV_TEST_SET "all" CACHE STRING "Test programs to build: all, plain or sanitized")
set_property(CACHE ZNV_TEST_SET PROPERTY STRINGS all plain sanitized)
if(NOT ZNV_TEST_SET MATCHES "^(all|plain|sanitized)$")
  message(FATAL_ERROR "ZNV_TEST_SET must be all, plain or sanitized, not '${ZNV_TEST_SET}'")
endif()

# The level test files compile at; the code under test keeps the build's own. GCC's -Og keeps
# its flow-based warnings at little cost; clang's -Og is its -O1, which under the sanitizers
# takes three times as long to compile as -O0.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ZNV_TEST_OPT -Og)
else()
  set(ZNV_TEST_OPT -O0)
endif()

# znv_test_pch(): the one precompiled header of the test framework that every test program
# reuses; its flags match the test programs' own (ZNV_TEST_OPT and the warnings).
function(znv_test_pch)
  add_library(znv_test_pch STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/support/pch_anchor.cpp)
  target_link_libraries(znv_test_pch PUBLIC GTest::gtest GTest::gmock PRIVATE znv_warnings)
  # Compiled as the test programs are: position-independent executable code, ZNV_TEST_OPT.
  set_target_properties(znv_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(znv_test_pch PRIVATE -fPIE ${ZNV_TEST_OPT})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(znv_test_pch PRIVATE -Wno-subobject-linkage)
  endif()
  target_precompile_headers(znv_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <algorithm> <array> <cstdint> <cstring> <functional> <map>
    <memory> <string> <unordered_map> <vector>)
endfunction()

# How CTest runs a test program:
#   tests     one process per test (a developer's build folder: `ctest -R Name` picks one test)
#   programs  one process per program, its tests shuffled by GTEST_SHUFFLE when CI sets it, and
#             a GoogleTest XML report per program in <build>/test-results/ (the sanitizer passes
#             of scripts/test: a process start under the sanitizers costs more than most tests)
set(ZNV_TEST_RUN "tests" CACHE STRING "How CTest runs test programs: tests or programs")
set_property(CACHE ZNV_TEST_RUN PROPERTY STRINGS tests programs)
if(NOT ZNV_TEST_RUN MATCHES "^(tests|programs)$")
  message(FATAL_ERROR "ZNV_TEST_RUN must be tests or programs, not '${ZNV_TEST_RUN}'")
endif()

# znv_test([DEPS targets...] [LABELS labels...] [SOURCES extra...] [PLAIN_ONLY files...])
# One GoogleTest executable per tests/ folder; CTest runs it as ZNV_TEST_RUN says.
# PLAIN_ONLY names test files of pure arithmetic (tables, formulas): no outside input, no memory
# handed between owners, no threads. The sanitizer builds leave them out; the plain build runs them.
# LABELS threads marks a program whose tests start threads: the ThreadSanitizer pass of
# scripts/test builds only those (target znv_thread_checks) and runs the tests with that label.
# THREAD_FREE names the files of such a program whose tests start no thread, neither their own
# nor the code's under test (a run under strace saw none): the thread pass leaves them out, with
# one thread it has no race to find; the sanitizer pass runs them as before. A file not named
# stays in the thread pass.
# LABELS gl marks a program that needs Mesa: built by the plain set only (ZNV_TEST_SET).
# SECONDS: about how long the program runs as one process, where that is far from a second a test
# file (tests that play over loopback for seconds each), so that a fresh clone starts it early.
# SHARDS: where a program runs as one process (ZNV_TEST_RUN programs), it runs as that many
# processes at once instead, each with its share of the tests (GoogleTest's sharding), for a
# program whose tests mostly wait on loopback and timers: one process alone would outlast the rest
# of its pass, and on a busy machine CTest's 300 s limit a program (a shard keeps under half of it).
function(znv_test)
  cmake_parse_arguments(A "" "SECONDS;SHARDS" "DEPS;LABELS;SOURCES;PLAIN_ONLY;THREAD_FREE" ${ARGN})
  znv_folder_target(lib)
  string(REGEX REPLACE "^znv_" "test_" name "${lib}")
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(plain_only "")
  foreach(f IN LISTS A_PLAIN_ONLY)
    list(APPEND plain_only ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ZNV_TEST_FILES_DECLARED ${srcs})
  set(extra ${A_SOURCES})
  if("gl" IN_LIST A_LABELS)
    if(ZNV_TEST_SET STREQUAL "sanitized")
      set(srcs "")
    endif()
  elseif(ZNV_TEST_SET STREQUAL "plain")
    # Only the plain-only files, as a program of their own; the rest is the sanitizer set's.
    set(srcs ${plain_only})
    set(extra "")
  elseif(ZNV_SANITIZE OR ZNV_TEST_SET STREQUAL "sanitized")
    if(plain_only)
      list(REMOVE_ITEM srcs ${plain_only})
    endif()
    if(A_THREAD_FREE AND ZNV_SANITIZE MATCHES "thread")
      foreach(f IN LISTS A_THREAD_FREE)
        if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
          message(FATAL_ERROR "THREAD_FREE names ${f}, which ${CMAKE_CURRENT_SOURCE_DIR} does not hold")
        endif()
        list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${f})
      endforeach()
    endif()
  endif()
  if(NOT srcs)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY ZNV_TEST_FILES_BUILT ${srcs})
  add_executable(${name} ${srcs} ${extra})
  # znv_test_main sets the environment a test needs (silent audio device, software GL) when the
  # program runs on its own; under CTest the tests carry it (ZNV_TEST_ENVIRONMENT).
  target_link_libraries(${name} PRIVATE ${A_DEPS} znv_test_support znv_test_main GTest::gmock znv_warnings)
  # Test files are most of the build: they compile in batches of ZNV_TEST_BATCH (the test
  # framework's headers come precompiled) and at ZNV_TEST_OPT.
  # Names at file scope must differ between the files of one folder; shared helpers go in a header.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZNV_TEST_BATCH})
  target_compile_options(${name} PRIVATE ${ZNV_TEST_OPT})
  if(ZNV_PCH)
    target_precompile_headers(${name} REUSE_FROM znv_test_pch)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Fixtures in an unnamed namespace are bases of the test classes; in a batch GCC takes the
    # test file for a header and warns.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  set(props "")
  if(A_LABELS)
    # gtest_discover_tests splits a list here: one label a program.
    set(props PROPERTIES LABELS "${A_LABELS}")
  endif()
  if("threads" IN_LIST A_LABELS)
    znv_thread_check_programs(${name})
  endif()
  if(ZNV_TEST_RUN STREQUAL "programs")
    # Until CTest has timings of its own (a fresh clone), the larger programs start first, so a
    # long one does not run alone at the end; about a second a test file.
    list(LENGTH srcs files)
    if(A_SECONDS)
      set(files ${A_SECONDS})
    endif()
    set(shards 1)
    if(A_SHARDS)
      set(shards ${A_SHARDS})
    endif()
    math(EXPR cost "(${files} + ${shards} - 1) / ${shards}")
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      if(shards EQUAL 1)
        set(test ${name})
        set(env "")
      else()
        # Every test runs in exactly one shard, chosen by its place in the program, not by the
        # shuffled order.
        set(test ${name}.${shard})
        set(env GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${shard})
      endif()
      add_test(NAME ${test} COMMAND ${name})
      znv_test_environment(${test} ENVIRONMENT GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/${test}.xml ${env})
      if(A_LABELS)
        set_tests_properties(${test} PROPERTIES LABELS "${A_LABELS}")
      endif()
      set_tests_properties(${test} PROPERTIES COST ${cost})
    endforeach()
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${props})
  # The tests are known only when CTest runs (the discovery above fills ${name}_TESTS there), and
  # the discovery's PROPERTIES cannot carry a list: a file CTest includes after it sets the
  # environment of each.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${env_file} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${ZNV_TEST_ENVIRONMENT}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# znv_write_test_files(path): the test files this folder compiles, one a line, and the declared
# ones that it leaves to the other set, so scripts/test can check that every file ran somewhere.
function(znv_write_test_files path)
  get_property(declared GLOBAL PROPERTY ZNV_TEST_FILES_DECLARED)
  get_property(built GLOBAL PROPERTY ZNV_TEST_FILES_BUILT)
  set(text "")
  foreach(f IN LISTS declared)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
    if(f IN_LIST built)
      string(APPEND text "built ${rel}\n")
    else()
      string(APPEND text "other ${rel}\n")
    endif()
  endforeach()
  file(WRITE ${path} "${text}")
endfunction()

# znv_bench([DEPS targets...]): one Google Benchmark program per bench/ folder, from every .cpp in it.
# CI builds them and never times them.
function(znv_bench)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/bench ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" rel "${rel}")
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(bench_${rel} ${srcs})
  target_link_libraries(bench_${rel} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main znv_warnings)
endfunction()

# znv_fuzz_pch(): the standard library headers precompiled once for every fuzz target (the
# standard headers were about three quarters of a target's parse); compiled as the targets are:
# position-independent executable code under the coverage hooks of their folder.
function(znv_fuzz_pch)
  add_library(znv_fuzz_pch STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/fuzz/pch_anchor.cpp)
  target_link_libraries(znv_fuzz_pch PRIVATE znv_warnings)
  set_target_properties(znv_fuzz_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(znv_fuzz_pch PRIVATE -fPIE)
  target_precompile_headers(znv_fuzz_pch PRIVATE
    <algorithm> <array> <cstdint> <cstdio> <cstdlib> <cstring> <deque> <functional> <iostream> <map>
    <memory> <mutex> <set> <sstream> <string> <unordered_map> <vector>)
endfunction()

# znv_fuzz(name [DEPS targets...]): the libFuzzer target fuzz_<name> from <name>_fuzz.cpp, and the
# CTest run "fuzz.<name>" (label fuzz) over its corpus folder in the build tree, into which the
# target first writes its seeds. Built only with ZNV_FUZZ.
function(znv_fuzz name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${name}_fuzz.cpp)
  set_property(GLOBAL APPEND PROPERTY ZNV_FUZZ_PROGRAMS fuzz_${name})
  target_link_libraries(fuzz_${name} PRIVATE ${A_DEPS} znv_fuzz_support znv_warnings)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  if(ZNV_PCH)
    target_precompile_headers(fuzz_${name} REUSE_FROM znv_fuzz_pch)
  endif()
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  # A single allocation above 256 MB or a run of more than 10 s on one input counts as a failure.
  add_test(NAME fuzz.${name}
    COMMAND fuzz_${name} -max_total_time=${ZNV_FUZZ_SECONDS} -seed=1 -timeout=10 -rss_limit_mb=1024
      -malloc_limit_mb=256 -print_final_stats=1 ${corpus})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz COST ${ZNV_FUZZ_SECONDS})
  znv_test_environment(fuzz.${name} ENVIRONMENT ZNV_FUZZ_SEED_DIR=${corpus})
endfunction()

# znv_fuzz_coverage(): libFuzzer's coverage hooks for every library of ours that a fuzz target
# links, directly or through another library (objects built into a library included), so each
# fuzz target is steered by the same hooks wherever it runs. The test support libraries stay
# without them (they only set up inputs), as do the libraries no fuzz target links: the hooks
# would only slow their build and every test's run. Called once every target is defined.
function(znv_fuzz_coverage)
  get_property(todo GLOBAL PROPERTY ZNV_FUZZ_PROGRAMS)
  set(seen "")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${t} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
      get_target_property(srcs ${t} SOURCES)
      foreach(src IN LISTS srcs)
        if(src MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
          list(APPEND links ${CMAKE_MATCH_1})
        endif()
      endforeach()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(l IN LISTS links)
      if(l MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
        set(l ${CMAKE_MATCH_1})
      endif()
      if(NOT l MATCHES "[$<>]")
        list(APPEND todo ${l})
      endif()
    endforeach()
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    if(rel MATCHES "^tests(/|$)")
      continue()
    endif()
    set_property(TARGET ${t} APPEND PROPERTY COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
    get_target_property(pch ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(pch STREQUAL "znv_std_pch")
      set_property(TARGET ${t} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM znv_std_fuzz_pch)
    endif()
    list(APPEND hooked ${t})
  endwhile()
  list(LENGTH hooked count)
  message(STATUS "libFuzzer's coverage hooks in ${count} libraries")
endfunction()
