# The played service of the end-to-end scenario and the demo, against the session engine.
qm_add_test(service_component_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/service_component_test.cpp
  LIBS session relay prosody_harness
  LABELS threads)
