if(QM_GUI)
  # Chat line escaping, link detection, line templates and the roster mirror on a fake tree:
  # no display.
  qm_add_test(rooms_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_text_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/roster_mirror_test.cpp
    LIBS rooms
    LABELS rooms)
  # What the rooms send, without a display.
  qm_add_test(rooms_call_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/accept_room_test.cpp
    LIBS rooms
    LABELS rooms)
endif()
if(QM_GUI)
  # The history view, the roster's blinking and the room pages under Xvfb.
  qm_add_gui_test(rooms_gui_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/rooms_window.cpp
            ${CMAKE_CURRENT_LIST_DIR}/history_view_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/roster_blink_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/roster_tree_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/room_page_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/room_actions_test.cpp
    LIBS gui_test_main rooms)
endif()
