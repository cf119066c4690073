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
  endif()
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
