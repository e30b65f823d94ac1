# The memory of the running program with 50 open rooms against none; run by hand under an X
# server (see rooms_memory.cpp).
if(TARGET local_desk)
  add_executable(rooms_memory ${CMAKE_CURRENT_LIST_DIR}/rooms_memory.cpp)
  target_link_libraries(rooms_memory PRIVATE local_desk)
  add_dependencies(rooms_memory quillmere)
endif()
