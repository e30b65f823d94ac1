# The main of every GUI test program: wxWidgets started once, dialogs driven and recorded.
if(QM_GUI)
  add_library(gui_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp)
  target_include_directories(gui_test_main PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                             ${CMAKE_SOURCE_DIR}/tests)
  # GLib's log writer, through which a critical message of the toolkit fails the test.
  find_library(GLIB_LIBRARY NAMES glib-2.0 libglib-2.0.so.0)
  target_link_libraries(gui_test_main PUBLIC ${wxWidgets_LIBRARIES} GTest::gtest
                        $<$<BOOL:${GLIB_LIBRARY}>:${GLIB_LIBRARY}>)
endif()
