# Helpers that give every folder the same library, test and benchmark shape.

add_library(znv_warnings INTERFACE)
target_compile_options(znv_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(ZNV_WERROR)
  target_compile_options(znv_warnings INTERFACE -Werror)
endif()
if(ZNV_SANITIZE)
  # GCC's flow analysis under the sanitizers reports uninitialised values inside the standard library.
  target_compile_options(znv_warnings INTERFACE -Wno-maybe-uninitialized)
  add_compile_options(-fsanitize=${ZNV_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZNV_SANITIZE})
endif()

# Target name of a source folder: "client/core" -> "znv_client_core".
function(znv_folder_target out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^tests/" "" rel "${rel}")
  string(REPLACE "/" "_" rel "${rel}")
  set(${out} "znv_${rel}" PARENT_SCOPE)
endfunction()

# znv_library([OBJECT] [DEPS targets...] [PRIVATE_DEPS targets...] [SOURCES extra...])
# One library per folder, from every .cpp/.c in the folder (not below it).
# OBJECT keeps every object file in the final link, for classes that register themselves by name.
function(znv_library)
  cmake_parse_arguments(A "OBJECT" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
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
endfunction()

# znv_test([DEPS targets...] [LABELS labels...] [SOURCES extra...] [PLAIN_ONLY files...])
# One GoogleTest executable per tests/ folder; each test runs in its own process under CTest.
# PLAIN_ONLY names test files of pure arithmetic (tables, formulas): no outside input, no memory
# handed between owners, no threads. The sanitizer builds leave them out; the plain build runs them.
function(znv_test)
  cmake_parse_arguments(A "" "" "DEPS;LABELS;SOURCES;PLAIN_ONLY" ${ARGN})
  znv_folder_target(lib)
  string(REGEX REPLACE "^znv_" "test_" name "${lib}")
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ZNV_SANITIZE)
    foreach(f IN LISTS A_PLAIN_ONLY)
      list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endforeach()
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} znv_test_support GTest::gtest_main GTest::gmock znv_warnings)
  set(props "")
  if(A_LABELS)
    set(props PROPERTIES LABELS "${A_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${props})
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
