# The end-to-end driver of the real program: the test XMPP server and a loopback update server,
# the program started in a fresh folder under a private X server and driven through it.
if(QM_GUI AND TARGET prosody_harness)
  add_executable(signin_end_to_end ${CMAKE_CURRENT_LIST_DIR}/end_to_end.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/http_server.cpp)
  target_link_libraries(signin_end_to_end PRIVATE prosody_harness X11)
  foreach(mode signin update close)
    set(args $<TARGET_FILE:quillmere>)
    if(NOT mode STREQUAL "signin")
      list(APPEND args ${mode})
    endif()
    add_test(NAME end_to_end_${mode}
             COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
                     $<TARGET_FILE:signin_end_to_end> ${args})
    set_tests_properties(end_to_end_${mode} PROPERTIES LABELS "gui,end-to-end" TIMEOUT 300
                         RUN_SERIAL TRUE RESOURCE_LOCK xserver)
  endforeach()
endif()
