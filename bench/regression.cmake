# Regression fits with their figures and half-widths at 10^5 observations and the analysis
# routines, compared with GSL's linear and nonlinear least squares when GSL is found.
add_executable(regression_bench ${CMAKE_CURRENT_LIST_DIR}/regression_bench.cpp)
target_link_libraries(regression_bench PRIVATE kes_regression benchmark::benchmark)
if(GSL_FOUND)
  target_link_libraries(regression_bench PRIVATE PkgConfig::GSL)
  target_compile_definitions(regression_bench PRIVATE KES_HAVE_GSL=1)
endif()
