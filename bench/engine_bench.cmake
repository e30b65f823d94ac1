# The session engine: latency from a notification written by the server to the hand-over cell,
# through the local TLS relay on loopback.
add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
target_link_libraries(engine_bench PRIVATE session relay test_support benchmark::benchmark)
