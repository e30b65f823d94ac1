qm_add_fuzzer(notification_fuzz
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/notification_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/src/session/seller_event.cpp
    ${CMAKE_SOURCE_DIR}/src/session/notification_decode.cpp
  LIBS codec)
