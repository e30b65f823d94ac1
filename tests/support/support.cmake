# test_support: what TLS tests share. A certificate authority made at test time and a scripted
# TLS server on loopback, with plain TCP client helpers; the CPU time of a named thread.
add_library(test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/test_authority.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tls_test_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_usage.cpp)
target_include_directories(test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(test_support PUBLIC OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

qm_add_test(test_support_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_authority_test.cpp
            LIBS test_support LABELS support)
