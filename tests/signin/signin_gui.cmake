if(QM_GUI)
  qm_add_gui_test(signin_gui_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/login_dialog_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/offer_dialog_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/update_check_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/signin_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/sign_out_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/exit_in_loop_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/http_server.cpp
    LIBS gui_test_main main_window_fixture signin dispatch)
endif()
