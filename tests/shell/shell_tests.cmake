if(QM_GUI)
  # The GUI state, its look-ups and the attention decision, without a display.
  qm_add_test(shell_state_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lookups_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/attention_test.cpp
    LIBS shell
    LABELS shell)
  # The main window as the program builds it, for the GUI tests of the shell and the layers
  # above it.
  add_library(main_window_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/shell_fixture.cpp)
  target_include_directories(main_window_fixture PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(main_window_fixture PUBLIC gui_test_main shell GTest::gtest)
  # The main window, the hand-over, the reactions, the taskbar icon and menu, the roster click,
  # with the features above the shell stood in for: under Xvfb.
  qm_add_gui_test(shell_gui_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/hand_over_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tray_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/roster_click_test.cpp
    LIBS main_window_fixture shell)
endif()
