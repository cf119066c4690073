# Programs record only the shared libraries they call into.
add_link_options(LINKER:--as-needed)

# lld links the test programs in about half the time of the default linker, which is used without it.
option(LARK_USE_LLD "Link with lld when the compiler can use it" ON)
include(CheckLinkerFlag)
if(LARK_USE_LLD)
  check_linker_flag(CXX -fuse-ld=lld LARK_HAVE_LLD)
endif()
if(LARK_USE_LLD AND LARK_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Relative relocations packed (DT_RELR, glibc 2.36 and later): the dynamic loader applies the host
# program's tens of thousands of them from a few KB instead of reading a table of nearly a megabyte
# before main. lld before 15 cannot pack them in the form glibc accepts; then the host program alone is
# linked by GNU ld (lark_pack_relocations), and everything else keeps the faster linker.
set(CMAKE_REQUIRED_QUIET ON)
if(LARK_USE_LLD AND LARK_HAVE_LLD)
  check_linker_flag(CXX "-fuse-ld=lld;LINKER:--fatal-warnings,-z,pack-relative-relocs" LARK_LLD_PACKS_RELOCS)
  if(LARK_LLD_PACKS_RELOCS)
    set(lark_pack_options LINKER:-z,pack-relative-relocs)
  else()
    check_linker_flag(CXX "-fuse-ld=bfd;LINKER:--fatal-warnings,-z,pack-relative-relocs" LARK_BFD_PACKS_RELOCS)
    if(LARK_BFD_PACKS_RELOCS)
      set(lark_pack_options -fuse-ld=bfd LINKER:-z,pack-relative-relocs)
    endif()
  endif()
else()
  check_linker_flag(CXX "LINKER:--fatal-warnings,-z,pack-relative-relocs" LARK_LINKER_PACKS_RELOCS)
  if(LARK_LINKER_PACKS_RELOCS)
    set(lark_pack_options LINKER:-z,pack-relative-relocs)
  endif()
endif()
unset(CMAKE_REQUIRED_QUIET)
function(lark_pack_relocations target)
  target_link_options(${target} PRIVATE ${lark_pack_options})
endfunction()

# Shared settings for every target of the project.
function(lark_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Compiles a target's sources in batches, each batch one translation unit, when LARK_UNITY_BUILD is on.
# A source that cannot share a unit (it defines what another's headers define otherwise) sets
# SKIP_UNITY_BUILD_INCLUSION.
function(lark_batch_sources target)
  if(LARK_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LARK_UNITY_BATCH_SIZE})
    # Once the folder has given the target all its sources and settings.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL lark_check_sources_alone [[${target}]])")
  endif()
endfunction()

# A batch hides a source that does not compile on its own: it may use what only an earlier source of
# its batch includes. So each batched source is also compiled alone, for its syntax only (no object
# code), into <target>_alone. Parsing a header that every source of a kind includes anyway is shared
# through a precompiled header (LARK_ALONE_PRECOMPILED of the target, for its sources under the source
# folder, and LARK_ALONE_PRECOMPILED_GENERATED, for those it generates). That header comes first then,
# which can hide only what a source includes before it and that header provides.
option(LARK_CHECK_SOURCES_ALONE "With LARK_UNITY_BUILD, also check that each batched source compiles on its own" OFF)
function(lark_check_sources_alone target)
  if(NOT LARK_CHECK_SOURCES_ALONE)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(written)
  set(generated)
  foreach(source ${sources})
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT source MATCHES "\\.(cpp|c)$" OR skip)
      continue()
    endif()
    get_source_file_property(made ${source} GENERATED)
    if(made)
      list(APPEND generated ${source})
    else()
      list(APPEND written ${source})
    endif()
  endforeach()
  foreach(kind written generated)
    if(NOT ${kind})
      continue()
    endif()
    set(check ${target}_alone)
    set(precompiled LARK_ALONE_PRECOMPILED)
    if(kind STREQUAL "generated")
      set(check ${target}_generated_alone)
      set(precompiled LARK_ALONE_PRECOMPILED_GENERATED)
    endif()
    add_library(${check} OBJECT ${${kind}})
    set_target_properties(${check} PROPERTIES UNITY_BUILD OFF
      C_COMPILER_LAUNCHER "sh;${PROJECT_SOURCE_DIR}/cmake/CompileAlone.sh;${CMAKE_C_COMPILER_LAUNCHER}"
      CXX_COMPILER_LAUNCHER "sh;${PROJECT_SOURCE_DIR}/cmake/CompileAlone.sh;${CMAKE_CXX_COMPILER_LAUNCHER}")
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(libraries)
      target_link_libraries(${check} PRIVATE ${libraries})
    endif()
    target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_compile_options(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS> -O0 -g0)
    # What the target's own build makes first (generated headers) comes before the check too.
    add_dependencies(${check} ${target})
    get_target_property(headers ${target} ${precompiled})
    if(headers)
      target_precompile_headers(${check} PRIVATE ${headers})
    endif()
  endforeach()
endfunction()

# Adds a GoogleTest program made of every .cpp in a folder of tests/.
function(lark_add_test_folder folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target lark_test_${folder})
  # The program moves into its folder as it starts, so its fixtures are found wherever it is run.
  set(run_in_folder ${CMAKE_CURRENT_SOURCE_DIR}/support/RunInTestFolder.cpp)
  set_source_files_properties(${run_in_folder} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  add_executable(${target} ${sources} ${run_in_folder})
  target_compile_definitions(${target} PRIVATE LARK_TEST_FOLDER="${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
  target_link_libraries(${target} PRIVATE lark lark_testsupport GTest::gtest_main GTest::gmock)
  lark_set_warnings(${target})
  # The tests' own code is built for debugging: -Og compiles GoogleTest's expansions in half the time
  # of -O2, and the engine under test keeps the build type's optimisation.
  target_compile_options(${target} PRIVATE -Og)
  lark_batch_sources(${target})
  # Every test includes GoogleTest.
  set_target_properties(${target} PROPERTIES LARK_ALONE_PRECOMPILED "<gtest/gtest.h>")
  # GoogleTest's headers come first in a batch, before any test's `using namespace lark` makes its
  # `testing` ambiguous there.
  set_target_properties(${target} PROPERTIES UNITY_BUILD_CODE_BEFORE_INCLUDE "#include <gmock/gmock.h>")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
endfunction()

# Sets out to the soname of the shared library that the pkg-config module found under prefix links
# (e.g. "libcurl.so.4"), for opening that library on first use instead of at start-up.
function(lark_soname_of prefix out)
  foreach(library ${${prefix}_LINK_LIBRARIES})
    if(library MATCHES "\\.so")
      execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dump ERROR_QUIET)
      if(dump MATCHES "SONAME +([^ \n]+)")
        set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  message(FATAL_ERROR "no shared library with a soname among '${${prefix}_LINK_LIBRARIES}'")
endfunction()
