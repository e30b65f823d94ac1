# Start-up to the shown main window and the memory of the shown window, the program next to a bare
# wxWidgets frame with the same widgets; run by hand under an X server (see startup_bench.cpp).
if(QM_GUI)
  add_executable(bare_frame ${CMAKE_CURRENT_LIST_DIR}/bare_frame.cpp)
  target_link_libraries(bare_frame PRIVATE ${wxWidgets_LIBRARIES})
  add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp
                               ${CMAKE_SOURCE_DIR}/tests/signin/http_server.cpp)
  target_include_directories(startup_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/signin
                                                   ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(startup_bench PRIVATE X11 Threads::Threads)
  add_dependencies(startup_bench quillmere bare_frame)
endif()
