# The session engine: the record and its links, stanza dispatch, sessions against a scripted
# server on loopback and against a real XMPP server (Prosody) through the relay.
qm_add_test(engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/engine_conn_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_dispatch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/request_text_test.cpp
  LIBS session
  LABELS threads)

qm_add_test(session_fake_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/session_fake_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_fake_server.cpp
  LIBS session
  LABELS threads)

qm_add_test(session_prosody_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/session_prosody_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_tap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_fake_server.cpp
  LIBS session prosody_harness
  LABELS threads)

# The memory a huge stanza costs, counted by the program's own allocation functions.
qm_add_test(stanza_memory_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stanza_memory_test.cpp
  LIBS session
  LABELS session)
