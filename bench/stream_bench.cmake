add_executable(stream_reader_bench ${CMAKE_CURRENT_LIST_DIR}/stream_reader_bench.cpp)
target_link_libraries(stream_reader_bench PRIVATE codec EXPAT::EXPAT benchmark::benchmark
                      benchmark::benchmark_main)
