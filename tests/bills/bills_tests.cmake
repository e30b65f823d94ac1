if(QM_GUI)
  # The payment types, the text helpers, the price reader and the new-bill check: no display.
  qm_add_test(bills_text_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bill_text_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/price_reader_test.cpp
    LIBS bills
    LABELS bills)
  target_include_directories(bills_text_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
if(QM_GUI)
  # The dialogs and the bills of a room page, under Xvfb.
  qm_add_gui_test(bills_gui_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bill_dialogs_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/room_bills_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/new_bill_command_test.cpp
    LIBS main_window_fixture bills)
endif()
