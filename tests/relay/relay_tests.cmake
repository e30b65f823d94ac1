# Both programs start the relay's thread, so they also run under ThreadSanitizer.
qm_add_test(relay_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/relay_test.cpp
            LIBS relay test_support LABELS threads)
# The engine's start-up runs where "localhost" names the IPv6 loopback first.
qm_add_test(engine_init_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_init_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/localhost_v6_first.cpp
            LIBS session test_support LABELS threads)
