# A seller's day: the program against Prosody and the component playing the service, driven
# through a private X server; its screenshots go to seller-day/ in the build folder.
if(TARGET local_desk)
  add_executable(seller_day ${CMAKE_CURRENT_LIST_DIR}/seller_day.cpp)
  target_link_libraries(seller_day PRIVATE local_desk)
  add_test(NAME seller_day
           COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:seller_day>
                   $<TARGET_FILE:quillmere> ${CMAKE_CURRENT_BINARY_DIR}/seller-day)
  set_tests_properties(seller_day PROPERTIES LABELS "gui,end-to-end" TIMEOUT 300 RUN_SERIAL TRUE
                       RESOURCE_LOCK xserver)
endif()
