# The real program started with one unusable value that start-up reads: its box, then status 1.
if(QM_GUI AND TARGET quillmere AND TARGET prosody_harness)
  qm_add_gui_test(start_failure_test
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/start_failure_test.cpp
                          ${CMAKE_SOURCE_DIR}/tests/signin/http_server.cpp
                  LIBS prosody_harness X11 GTest::gtest_main)
  target_include_directories(start_failure_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/signin
                                                        ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(start_failure_test PRIVATE QM_PROGRAM="$<TARGET_FILE:quillmere>")
  add_dependencies(start_failure_test quillmere)
  set_tests_properties(start_failure_test PROPERTIES LABELS "gui,end-to-end")
endif()
