# Start-up's settings load from a large settings file, and the program started with a big table
# file (offscreen).
add_executable(app_frame_bench ${CMAKE_CURRENT_LIST_DIR}/app_frame_bench.cpp)
target_link_libraries(app_frame_bench PRIVATE kes_app kes_table kes_regression benchmark::benchmark)
