# prosody_harness: a real XMPP server (Prosody on loopback, with the service's login module) and
# the service's component program, for the engine tests.
add_library(prosody_harness STATIC
  ${CMAKE_CURRENT_LIST_DIR}/prosody_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prosody_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/component/rpc_component.cpp
  ${CMAKE_CURRENT_LIST_DIR}/component/service_component.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop.cpp)
target_include_directories(prosody_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(prosody_harness PRIVATE
  QM_PROSODY_MODULES="${CMAKE_CURRENT_LIST_DIR}/prosody"
  QM_RPC_COMPONENT="${CMAKE_CURRENT_LIST_DIR}/component/rpc_component.py")
target_link_libraries(prosody_harness PUBLIC test_support Threads::Threads)
