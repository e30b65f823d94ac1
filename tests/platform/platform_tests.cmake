if(QM_GUI)
  qm_add_gui_test(platform_gui_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_test.cpp
    LIBS gui_test_main platform X11)
endif()
