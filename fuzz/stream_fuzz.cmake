qm_add_fuzzer(stream_reader_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_reader_fuzz.cpp
              LIBS codec)
