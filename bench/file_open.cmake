# Opening files that no problem or table of their kind can be made whole of: problem files of
# 100 MB, a table header of 70,000 names, a megabyte in one cell (offscreen): time to shown and
# peak memory.
add_executable(file_open_bench ${CMAKE_CURRENT_LIST_DIR}/file_open_bench.cpp)
target_link_libraries(file_open_bench PRIVATE kes_nle kes_deq kes_leq kes_opt kes_table benchmark::benchmark)
