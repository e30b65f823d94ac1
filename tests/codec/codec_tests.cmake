file(GLOB codec_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
qm_add_test(codec_tests SOURCES ${codec_test_sources} LIBS codec LABELS codec)
