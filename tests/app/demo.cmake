# The demo command of the README, started with the built program under a private X server and
# ended: it shows the main window first and stops everything it started.
if(QM_GUI AND TARGET quillmere)
  add_test(NAME demo_starts_and_stops
           COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" bash
                   ${CMAKE_CURRENT_LIST_DIR}/demo_test.sh ${CMAKE_SOURCE_DIR}/scripts/demo.sh
                   $<TARGET_FILE:quillmere>)
  set_tests_properties(demo_starts_and_stops PROPERTIES LABELS "gui,end-to-end" TIMEOUT 120
                       RESOURCE_LOCK xserver)
endif()

# The start and demo commands build only the program.
add_test(NAME start_and_demo_build_the_program_only
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/build_scope_test.sh ${CMAKE_SOURCE_DIR}/scripts)
set_tests_properties(start_and_demo_build_the_program_only PROPERTIES LABELS "end-to-end" TIMEOUT 60)
