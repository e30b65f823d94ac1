# The end-to-end driver of the real program; run by hand under xvfb-run (see end_to_end.cpp).
if(QM_GUI AND TARGET prosody_harness)
  add_executable(signin_end_to_end ${CMAKE_CURRENT_LIST_DIR}/end_to_end.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/http_server.cpp)
  target_link_libraries(signin_end_to_end PRIVATE prosody_harness)
endif()
