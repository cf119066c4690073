# Shared settings for every target of the project.
function(lark_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Adds a GoogleTest program made of every .cpp in a folder of tests/.
function(lark_add_test_folder folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target lark_test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE lark lark_testsupport GTest::gtest_main GTest::gmock)
  lark_set_warnings(${target})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
endfunction()
