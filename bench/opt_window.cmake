# The optimization window's work: the variable analysis that runs after every edit, at the
# grid's 199 rows, and a whole Dfpmin Solve (tables, ordering, compilation, minimisation,
# report) against the library's own minimisation of the same problem (offscreen).
add_executable(opt_window_bench ${CMAKE_CURRENT_LIST_DIR}/opt_window_bench.cpp)
target_link_libraries(opt_window_bench PRIVATE kes_opt benchmark::benchmark)
