# The core's tests, built natively and for the cross targets (run there under Wine or qemu).
add_executable(core_tests ${CMAKE_CURRENT_LIST_DIR}/core_test.cpp)
target_link_libraries(core_tests PRIVATE tree_core GTest::gtest_main)
if(CMAKE_CROSSCOMPILING)
  add_test(NAME ${TEST_PREFIX}core_tests COMMAND core_tests)  # through CMAKE_CROSSCOMPILING_EMULATOR
else()
  if(TEST_PREFIX)  # an empty prefix is left out (CMake 3.31 warns of it)
    gtest_discover_tests(core_tests TEST_PREFIX "${TEST_PREFIX}" PROPERTIES LABELS unit)
  else()
    gtest_discover_tests(core_tests PROPERTIES LABELS unit)
  endif()
endif()

# Whole-frame digests with the tree core itself compiled at several optimisation levels, one
# program each; "fma" lets the compiler use fused multiply-add (-march=haswell), which it must not.
tree_core_file_options()  # the wider lanes' instruction sets, for this folder's copies
set(TREE_DIGEST_LEVELS O0 O2 O3)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT CMAKE_CROSSCOMPILING)
  list(APPEND TREE_DIGEST_LEVELS fma)
endif()
set(TREE_DIGEST_TESTS "")
foreach(level ${TREE_DIGEST_LEVELS})
  add_executable(tree_digest_${level} ${CMAKE_CURRENT_LIST_DIR}/tree_digest.cpp ${TREE_CORE_PATHS})
  target_include_directories(tree_digest_${level} PRIVATE ${PROJECT_SOURCE_DIR}/core)
  target_compile_definitions(tree_digest_${level} PRIVATE TREE_DIGEST_EXPECTED=0x85e00a1e8fb79a94ull)
  if(level STREQUAL "fma")
    target_compile_options(tree_digest_${level} PRIVATE -O3 -march=haswell)
    # Only where the processor runs what -march=haswell emits; a skip shows as one.
    add_test(NAME ${TEST_PREFIX}tree_digest_${level}
             COMMAND sh -c "grep -qw fma /proc/cpuinfo && grep -qw avx2 /proc/cpuinfo || exit 77; exec \"$0\""
                     $<TARGET_FILE:tree_digest_${level}>)
    set_tests_properties(${TEST_PREFIX}tree_digest_${level} PROPERTIES SKIP_RETURN_CODE 77)
  else()
    target_compile_options(tree_digest_${level} PRIVATE -${level})
    add_test(NAME ${TEST_PREFIX}tree_digest_${level} COMMAND tree_digest_${level})
  endif()
  list(APPEND TREE_DIGEST_TESTS ${TEST_PREFIX}tree_digest_${level})
  if(TARGET unit_tests)
    add_dependencies(unit_tests tree_digest_${level})
  endif()
endforeach()
# Natively unit tests; the cross builds' folders label theirs windows or arm64.
if(NOT CMAKE_CROSSCOMPILING)
  set_property(TEST ${TREE_DIGEST_TESTS} APPEND PROPERTY LABELS unit)
endif()
if(TARGET unit_tests)
  add_dependencies(unit_tests core_tests)
endif()
