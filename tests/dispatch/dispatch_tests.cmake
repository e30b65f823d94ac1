if(QM_GUI)
  # The room transitions and the order of each reaction's effects, without a display.
  qm_add_test(dispatch_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/room_transitions_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/sounds_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/recording_ops.cpp
            ${CMAKE_CURRENT_LIST_DIR}/effects_order_test.cpp
    LIBS dispatch
    LABELS dispatch)
  target_compile_definitions(dispatch_tests PRIVATE
    QM_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
endif()
