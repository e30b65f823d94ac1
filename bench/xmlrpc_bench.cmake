# XML-RPC: notification stanzas decoded into seller events next to the bare XML parser on the same
# bytes, and a "sellerMessage" call from rpcCall to the bytes for the socket.
add_executable(xmlrpc_bench ${CMAKE_CURRENT_LIST_DIR}/xmlrpc_bench.cpp)
target_link_libraries(xmlrpc_bench PRIVATE session EXPAT::EXPAT benchmark::benchmark
                      benchmark::benchmark_main)
