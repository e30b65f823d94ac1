# Seller notifications: the event kinds, their field accessors and the decoding of notification
# stanzas and reply iqs. Built from the decoding sources over the codec alone, so these tests do
# not wait on the rest of the session library.
qm_add_test(seller_event_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/seller_event_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notification_event_test.cpp
    ${CMAKE_SOURCE_DIR}/src/session/seller_event.cpp
    ${CMAKE_SOURCE_DIR}/src/session/notification_decode.cpp
  LIBS codec
  LABELS session)
