# The data table window with a 10^5 x 10 table (offscreen). Debian's libcsv, when installed,
# parses the same file as the floor any reader of it stands on; without it that line is left out.
add_executable(table_window_bench ${CMAKE_CURRENT_LIST_DIR}/table_window_bench.cpp)
target_link_libraries(table_window_bench PRIVATE kes_table benchmark::benchmark)
find_path(LIBCSV_INCLUDE_DIR csv.h)
find_library(LIBCSV_LIBRARY csv)
if(LIBCSV_INCLUDE_DIR AND LIBCSV_LIBRARY)
  target_include_directories(table_window_bench PRIVATE ${LIBCSV_INCLUDE_DIR})
  target_link_libraries(table_window_bench PRIVATE ${LIBCSV_LIBRARY})
  target_compile_definitions(table_window_bench PRIVATE KES_HAVE_LIBCSV)
endif()
