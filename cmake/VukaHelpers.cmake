# vuka_add_test(NAME name SOURCES ... LIBS ... [THREADED])
# Builds one GoogleTest program and registers its cases with ctest. THREADED marks a
# suite that also runs in the ThreadSanitizer pass (label "threaded"); with
# VUKA_THREADED_ONLY only those suites are built.
function(vuka_add_test)
  cmake_parse_arguments(T "THREADED;QT" "NAME" "SOURCES;LIBS" ${ARGN})
  if(VUKA_THREADED_ONLY AND NOT T_THREADED)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_options(${T_NAME} PRIVATE ${VUKA_WARNINGS})
  # One label per suite: "threaded" suites also run in the ThreadSanitizer pass.
  set(labels unit)
  if(T_THREADED)
    set(labels threaded)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# vuka_add_bench(NAME name SOURCES ... LIBS ...)
function(vuka_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark_main Threads::Threads)
  target_compile_options(${B_NAME} PRIVATE ${VUKA_WARNINGS})
endfunction()
