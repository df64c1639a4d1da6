# Reopening large report files through open_file until the report window shows all of it
# (offscreen), with the longest stretch without an event pass.
add_executable(report_open_bench ${CMAKE_CURRENT_LIST_DIR}/report_open_bench.cpp)
target_link_libraries(report_open_bench PRIVATE kes_app benchmark::benchmark)
