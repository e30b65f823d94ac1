# The relay: 200-byte round trips and bulk transfer through it next to direct TLS to the same
# in-process server.
add_executable(relay_bench ${CMAKE_CURRENT_LIST_DIR}/relay_bench.cpp)
target_link_libraries(relay_bench PRIVATE relay test_support benchmark::benchmark)
