# The grid with a 10^5-row table (load, read, insert, scroll), beside a bare QTableView over a
# trivial model as the floor. Runs on the offscreen platform.
add_executable(grid_bench ${CMAKE_CURRENT_LIST_DIR}/grid_bench.cpp)
target_link_libraries(grid_bench PRIVATE kes_platform benchmark::benchmark)
