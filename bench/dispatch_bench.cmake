# Notifications of a busy day dispatched on the GUI thread of the main window: notifications per
# second and the longest one, back to back (busyDay) and paced in the real event loop with its
# idle passes (busyDayPaced). Needs an X server: xvfb-run -a bench/dispatch_bench
if(QM_GUI)
  add_executable(dispatch_bench ${CMAKE_CURRENT_LIST_DIR}/dispatch_bench.cpp)
  target_link_libraries(dispatch_bench PRIVATE program_actions benchmark::benchmark)
endif()
