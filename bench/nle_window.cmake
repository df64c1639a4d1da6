# The nonlinear equations window's Solve command on a large system and on a range search through
# a long chain of explicit equations, against the numerics alone (offscreen).
add_executable(nle_window_bench ${CMAKE_CURRENT_LIST_DIR}/nle_window_bench.cpp)
target_link_libraries(nle_window_bench PRIVATE kes_nle benchmark::benchmark)
