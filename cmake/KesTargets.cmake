include(GoogleTest)

# CMake's moc step does not notice a header added to an existing build folder (it only tracks
# the files it already scanned), so when a target's globbed file list changes its moc stamp is
# removed and moc runs again.
function(kes_rerun_moc_on_new_files target sources)
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(JOIN "\n" content ${sources})
  set(previous "")
  if(EXISTS ${listing})
    file(READ ${listing} previous)
  endif()
  if(NOT previous STREQUAL content)
    file(WRITE ${listing} "${content}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# kes_library(<folder> [QT] [DEPS <targets>...])
# One static library per source folder, named kes_<folder>, built from every .cpp/.h in the
# folder (main.cpp excepted). Includes are written from the repository root.
function(kes_library folder)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(target kes_${folder})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    kes_rerun_moc_on_new_files(${target} "${sources}")
    target_link_libraries(${target} PUBLIC Qt6::Widgets Qt6::PrintSupport)
  endif()
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# kes_test(<folder> [QT] [DEPS <targets>...])
# One GoogleTest executable per tested folder (tests/<folder>/*.cpp), registered with CTest.
# Qt tests get a main that starts a QApplication on the offscreen platform.
function(kes_test folder)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/tests/${folder}/*.h)
  if(NOT sources)
    return()
  endif()
  set(target kes_${folder}_tests)
  add_executable(${target} ${sources})
  # A test program is built a few files at a time (a unity build): its files share the GoogleTest
  # and Qt headers that take most of their compile time, so that the suite builds within CI's
  # time on two cores. Files built together share one anonymous namespace, so two test files
  # may not both define a name there (the build says so when they do): what they share lives in
  # a support header, and what is a file's own has a name of its own.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  # GCC warns of a test whose fixture lies in an anonymous namespace only where the test is not in
  # the file being compiled, which in a unity build is every file but the first.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  # A test program's own code is checks and small references: compiled lighter than the libraries
  # it tests (-O1, no debug information), it builds in half the time, so that the whole suite
  # builds and runs within CI's time on two cores. Its arithmetic is the same: x86-64's SSE
  # operations round alike at every optimisation level, and -O1 folds constants as -O2 does.
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    target_compile_options(${target} PRIVATE -O1 -g0)
  endif()
  target_compile_definitions(${target} PRIVATE
      KES_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    kes_rerun_moc_on_new_files(${target} "${sources}")
    target_link_libraries(${target} PRIVATE kes_qt_test_main Qt6::Widgets)
  else()
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
