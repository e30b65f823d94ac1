if(QM_GUI)
  # The GUI state, its look-ups and the attention decision, without a display.
  qm_add_test(shell_state_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lookups_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/attention_test.cpp
    LIBS shell
    LABELS shell)
  # The main window, the hand-over, the reactions, sign-out, the taskbar icon and menu, the
  # roster click: under Xvfb.
  qm_add_gui_test(shell_gui_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/hand_over_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/sign_out_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tray_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/roster_click_test.cpp
    LIBS gui_test_main shell)
endif()
