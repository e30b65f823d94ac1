qm_add_test(config_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_test.cpp
            LIBS session LABELS config)
qm_add_test(config_once_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_once_test.cpp
            LIBS session LABELS threads)
