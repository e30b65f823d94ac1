qm_add_test(signin_update_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/version_order_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/http_fetch_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/https_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/http_server.cpp
  LIBS signin test_support
  LABELS signin threads)
