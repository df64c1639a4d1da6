# The graph window on large data: redraw, start-up from unordered points, graph file, derived
# curve; beside a peer plotting library (QCustomPlot, Qt 6 build) when it is installed.
if(TARGET kes_graph)
  add_executable(graph_redraw_bench ${CMAKE_CURRENT_LIST_DIR}/graph_redraw_bench.cpp)
  target_link_libraries(graph_redraw_bench PRIVATE kes_graph benchmark::benchmark)
  find_package(QCustomPlotQt6 QUIET)
  if(QCustomPlotQt6_FOUND)
    target_link_libraries(graph_redraw_bench PRIVATE QCustomPlotQt6::QCustomPlotQt6)
    target_compile_definitions(graph_redraw_bench PRIVATE KES_HAVE_QCUSTOMPLOT=1 QCUSTOMPLOT_USE_LIBRARY=1)
  endif()
endif()
