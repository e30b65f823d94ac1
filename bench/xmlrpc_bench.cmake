# XML-RPC: notification stanzas decoded into seller events next to the bare XML parser on the same
# bytes, and a "sellerMessage" call rendered and printed as its iq.
add_executable(xmlrpc_bench
  ${CMAKE_CURRENT_LIST_DIR}/xmlrpc_bench.cpp
  ${CMAKE_SOURCE_DIR}/src/session/seller_event.cpp
  ${CMAKE_SOURCE_DIR}/src/session/notification_decode.cpp)
target_link_libraries(xmlrpc_bench PRIVATE codec EXPAT::EXPAT benchmark::benchmark
                      benchmark::benchmark_main)
