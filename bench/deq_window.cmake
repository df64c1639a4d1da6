# The differential equations window's work at every keystroke: the variable analysis and the
# rename of the independent variable at the window's limit of 200 equations (offscreen).
add_executable(deq_window_bench ${CMAKE_CURRENT_LIST_DIR}/deq_window_bench.cpp)
target_link_libraries(deq_window_bench PRIVATE kes_deq benchmark::benchmark)
