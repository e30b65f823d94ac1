if(QM_GUI)
  # The room transitions and the order of each reaction's effects, without a display.
  qm_add_test(dispatch_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/room_transitions_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/sounds_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/recording_ops.cpp
            ${CMAKE_CURRENT_LIST_DIR}/effects_order_test.cpp
    LIBS dispatch
    LABELS dispatch)
  target_compile_definitions(dispatch_tests PRIVATE
    QM_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
endif()
if(QM_GUI)
  # The window driven by notifications, under Xvfb; once through a real XMPP server (Prosody)
  # with the played service, which reports the calls the reactions send.
  qm_add_gui_test(dispatch_gui_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dispatch_window.cpp
            ${CMAKE_CURRENT_LIST_DIR}/notes_gui_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/served_gui_test.cpp
    LIBS gui_test_main program_actions prosody_harness relay)
endif()
