if(QM_GUI)
  # The payment types, the text helpers, the price reader and the new-bill check: no display.
  qm_add_test(bills_text_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bill_text_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/price_reader_test.cpp
    LIBS bills
    LABELS bills)
endif()
