# A seller's day: the program against Prosody and the component playing the service, driven
# through a private X server; its screenshots go to seller-day/ in the build folder.
if(QM_GUI AND TARGET quillmere AND TARGET prosody_harness)
  add_executable(seller_day ${CMAKE_CURRENT_LIST_DIR}/seller_day.cpp
                            ${CMAKE_SOURCE_DIR}/tests/signin/http_server.cpp)
  target_include_directories(seller_day PRIVATE ${CMAKE_SOURCE_DIR}/tests/signin)
  target_link_libraries(seller_day PRIVATE prosody_harness)
  add_test(NAME seller_day
           COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:seller_day>
                   $<TARGET_FILE:quillmere> ${CMAKE_CURRENT_BINARY_DIR}/seller-day)
  set_tests_properties(seller_day PROPERTIES LABELS "gui,end-to-end" TIMEOUT 300 RUN_SERIAL TRUE
                       RESOURCE_LOCK xserver)
endif()
