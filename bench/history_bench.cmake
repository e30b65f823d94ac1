# The history view of a room page: the cost of appending one chat line as the page grows. Needs
# an X server: xvfb-run -a bench/history_bench
if(QM_GUI)
  add_executable(history_bench ${CMAKE_CURRENT_LIST_DIR}/history_bench.cpp)
  target_link_libraries(history_bench PRIVATE rooms benchmark::benchmark)
endif()
