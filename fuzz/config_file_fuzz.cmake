qm_add_fuzzer(config_file_fuzz
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/config_file_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/src/session/config.cpp
    ${CMAKE_SOURCE_DIR}/src/session/config_file.cpp
    ${CMAKE_SOURCE_DIR}/src/session/config_tree.cpp
    ${CMAKE_SOURCE_DIR}/src/session/config_values.cpp
  LIBS codec)
