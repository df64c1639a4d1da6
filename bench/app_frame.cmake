# Start-up's settings load from a large settings file, the program started alone beside a bare Qt
# main window (app_frame_bare_window, the peer), and the program started with a big table file
# (offscreen).
add_executable(app_frame_bench ${CMAKE_CURRENT_LIST_DIR}/app_frame_bench.cpp)
target_link_libraries(app_frame_bench PRIVATE kes_app kes_deq kes_leq kes_nle kes_opt kes_table kes_graph kes_tools
                                              kes_regression benchmark::benchmark)
add_executable(app_frame_bare_window ${CMAKE_CURRENT_LIST_DIR}/app_frame_bare_window.cpp)
target_link_libraries(app_frame_bare_window PRIVATE Qt6::Widgets)
target_include_directories(app_frame_bare_window PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(app_frame_bench app_frame_bare_window)
