# Start-up's settings load from a large settings file.
add_executable(app_frame_bench ${CMAKE_CURRENT_LIST_DIR}/app_frame_bench.cpp)
target_link_libraries(app_frame_bench PRIVATE kes_app benchmark::benchmark)
