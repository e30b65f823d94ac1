# The GUI libraries, one per folder, in layers: platform < shell < rooms < signin, bills <
# dispatch < app. A library links only the GUI libraries below it (USES) besides the headless
# ones (session, codec, relay); where a lower layer must start a feature above it, it calls an
# action of the GuiState that the program fills in (src/shell/gui_actions.h).

# qm_gui_library(NAME [USES lower GUI libraries...] [LIBS other libraries...])
function(qm_gui_library name)
  cmake_parse_arguments(L "" "" "USES;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_USES} session codec ${wxWidgets_LIBRARIES} ${L_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${L_USES})
  endif()
endfunction()
