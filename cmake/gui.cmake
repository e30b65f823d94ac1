# The GUI folders call one another (the shell starts sign-in, sign-in resets the shell's window,
# notifications reach rooms and bills), so each GUI library links every other one; CMake repeats
# the static libraries on the link line to resolve the cycle.
set(QM_GUI_LIBS platform shell signin rooms bills dispatch)

function(qm_gui_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(others ${QM_GUI_LIBS})
  list(REMOVE_ITEM others ${name})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC session codec ${wxWidgets_LIBRARIES} CURL::libcurl
                          ${others})
    set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
  endif()
endfunction()
