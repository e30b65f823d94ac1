if(QM_GUI)
  # Sounds reach a real audio output (SDL's disk driver); no display needed.
  qm_add_test(platform_sound_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_test.cpp
    LIBS platform
    LABELS platform)
  target_compile_definitions(platform_sound_tests PRIVATE
    QM_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
endif()
