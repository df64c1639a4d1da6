# A calculation when the calculator's history already holds many entries: the history box is
# updated by adding the new entry, not by reading the whole history again.
add_executable(calculator_history_bench ${CMAKE_CURRENT_LIST_DIR}/calculator_history_bench.cpp)
target_link_libraries(calculator_history_bench PRIVATE kes_tools benchmark::benchmark)
