if(QM_GUI)
  # Chat line escaping, link detection and line templates: text functions, no display.
  qm_add_test(rooms_text_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_text_test.cpp
    LIBS rooms
    LABELS rooms)
endif()
