# The program at a desk of its own (servers, played service, version file, its folder), for the
# end-to-end runs and the benchmarks that run it for real.
if(QM_GUI AND TARGET quillmere AND TARGET prosody_harness)
  add_library(local_desk STATIC ${CMAKE_CURRENT_LIST_DIR}/local_desk.cpp
                                ${CMAKE_SOURCE_DIR}/tests/signin/http_server.cpp)
  target_include_directories(local_desk PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                                               ${CMAKE_SOURCE_DIR}/tests/signin ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(local_desk PUBLIC prosody_harness)
endif()
