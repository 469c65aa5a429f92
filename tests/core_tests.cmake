# The core's tests, built natively and for Windows (run there under Wine).
# The same generator compiled at several optimisation levels, one copy each.
foreach(level O0 O2 O3 fma)
  add_library(tree_digest_${level} OBJECT ${CMAKE_CURRENT_LIST_DIR}/tree_digest.cpp)
  target_include_directories(tree_digest_${level} PRIVATE ${PROJECT_SOURCE_DIR}/core)
  target_compile_definitions(tree_digest_${level} PRIVATE TREE_DIGEST_NAME=tree_digest_${level})
  if(level STREQUAL "fma")
    target_compile_options(tree_digest_${level} PRIVATE -O3 -march=haswell)
  else()
    target_compile_options(tree_digest_${level} PRIVATE -${level})
  endif()
endforeach()

add_executable(core_tests ${CMAKE_CURRENT_LIST_DIR}/core_test.cpp $<TARGET_OBJECTS:tree_digest_O0> $<TARGET_OBJECTS:tree_digest_O2>
               $<TARGET_OBJECTS:tree_digest_O3> $<TARGET_OBJECTS:tree_digest_fma>)
target_link_libraries(core_tests PRIVATE tree_core GTest::gtest_main)
target_compile_definitions(core_tests PRIVATE TREE_DIGEST_EXPECTED=0x09184950921db6b8ull)
if(CMAKE_CROSSCOMPILING)
  add_test(NAME ${TEST_PREFIX}core_tests COMMAND core_tests)  # through CMAKE_CROSSCOMPILING_EMULATOR
else()
  gtest_discover_tests(core_tests TEST_PREFIX "${TEST_PREFIX}")
endif()
