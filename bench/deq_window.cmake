# The differential equations window (offscreen): its work at every keystroke at its limit of 200
# equations, and the Solve command against the same integration by the numerical library alone.
add_executable(deq_window_bench ${CMAKE_CURRENT_LIST_DIR}/deq_window_bench.cpp)
target_link_libraries(deq_window_bench PRIVATE kes_deq benchmark::benchmark)
