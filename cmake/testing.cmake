# Helpers every test folder uses, so the test programs are registered one way.

include(GoogleTest)

# qm_add_test(NAME SOURCES... LIBS ... [LABELS ...])
# A GoogleTest program whose cases are registered with CTest one by one.
function(qm_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The discovered tests' properties pass through a flattened list, so several labels travel
  # as one comma-joined label; `ctest -L` matches labels by regular expression.
  string(REPLACE ";" "," labels "${T_LABELS}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}" TIMEOUT 300)
endfunction()

# qm_add_gui_test(NAME SOURCES... LIBS ...)
# A GUI test program with its own main (wxWidgets started once); the whole program is one CTest
# test run under a private X server.
function(qm_add_gui_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  add_test(NAME ${name}
           COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
  # xvfb-run -a picks its display by looking for a free one, which two starting at once can both
  # pick; the GUI programs therefore take turns.
  set_tests_properties(${name} PROPERTIES LABELS gui TIMEOUT 600 RESOURCE_LOCK xserver)
endfunction()

# qm_add_fuzzer(NAME SOURCES... LIBS ...)
# A libFuzzer target, run for a short bounded time as a CTest test of the fuzz build.
set(QM_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs in the test command")
function(qm_add_fuzzer name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # New inputs go to a corpus folder in the build tree; the seeds kept in the source tree are read.
  set(work_corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${work_corpus})
  set(seeds)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${QM_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10
                   -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/ ${work_corpus} ${seeds})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
