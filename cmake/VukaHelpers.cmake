include_guard(GLOBAL)

# Precompiled headers. GoogleTest, GoogleMock and the Qt widget headers cost more to parse
# than many of our sources cost to compile, so each is parsed once per build tree: a small
# donor target builds the header and every test or library of its kind reuses it.
#   vuka_pch_gtest     GoogleTest + GoogleMock, for test programs without Qt
#   vuka_pch_gtest_qt  the same plus the Qt widget headers, for test programs with Qt Widgets
#   vuka_pch_qt        the Qt widget headers, for every other target that uses Qt Widgets
# A reused header must be built with the target's flags; the donors are an executable
# (position-independent executable code) and a library (position-independent code, which Qt
# forces on everything linking it). Tests get theirs in vuka_add_test; other targets get
# theirs at the end of configuration. A target opts out with the property VUKA_PCH OFF.
option(VUKA_PCH "Use precompiled headers for the GoogleTest- and Qt-heavy targets" ON)

# A test program's own sources are mostly assertion macros: optimising them costs most of
# their compile time and buys nothing, so sanitizer builds compile them unoptimised (the code
# under test keeps its optimisation). The same goes for the benchmarks, which those builds
# only compile. The test donors of the precompiled headers match.
set(VUKA_TEST_COMPILE_OPTIONS "")
if(VUKA_SANITIZE)
  set(VUKA_TEST_COMPILE_OPTIONS -O0)
endif()

# The sources of one test program compile as one unit (in batches of eight): they share
# most of their headers and template instantiations, which are then compiled once.
option(VUKA_UNITY_TESTS "Compile each test program's sources as one unit" ON)

set(VUKA_PCH_GTEST_HEADERS
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <atomic> <chrono> <cstdint> <functional> <map> <memory> <mutex>
  <optional> <string> <string_view> <thread> <vector>)
set(VUKA_PCH_QT_HEADERS
  <QtCore/QObject> <QtCore/QPointer> <QtCore/QString> <QtCore/QStringList> <QtCore/QTimer>
  <QtGui/QColor> <QtGui/QFont> <QtGui/QFontMetrics> <QtGui/QImage> <QtGui/QPainter>
  <QtGui/QMouseEvent> <QtGui/QKeyEvent> <QtGui/QPaintEvent> <QtGui/QPixmap>
  <QtWidgets/QAbstractScrollArea> <QtWidgets/QApplication> <QtWidgets/QDialog>
  <QtWidgets/QHeaderView> <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QMainWindow>
  <QtWidgets/QMenu> <QtWidgets/QPushButton> <QtWidgets/QScrollBar> <QtWidgets/QTreeWidget>
  <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>)

# ccache caches a compile that uses a precompiled header only with this sloppiness; the
# launcher sets it for our compiles whatever the user's ccache configuration says.
foreach(lang C CXX)
  if(VUKA_PCH AND CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "(^|/)ccache$")
    set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
        ${CMAKE_${lang}_COMPILER_LAUNCHER})
  endif()
endforeach()

# Whether the given link items (or anything they pass on to their users) link Qt:
# `out` is "widgets" for Qt Widgets, "other" for other Qt modules only, or empty.
function(_vuka_links_qt out)
  set(found "")
  set(other "")
  set(queue ${ARGN})
  set(seen "")
  while(queue AND NOT found)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<LINK_ONLY:" OR item MATCHES "^\\$<" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item STREQUAL "Qt6::Widgets" OR item STREQUAL "Qt::Widgets")
      set(found widgets)
    elseif(item MATCHES "^Qt6?::")
      set(other other)
    endif()
    if(NOT found AND TARGET ${item})
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        list(APPEND queue ${aliased})
      else()
        get_target_property(iface ${item} INTERFACE_LINK_LIBRARIES)
        if(iface)
          list(APPEND queue ${iface})
        endif()
      endif()
    endif()
  endwhile()
  if(NOT found)
    set(found ${other})
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# A donor is made once per kind and symbol visibility: a header precompiled with default
# visibility cannot serve a target built with hidden visibility (clang refuses it, gcc
# quietly compiles without it), so hidden targets get a donor built like them.
function(_vuka_pch_donor name kind hidden)
  if(TARGET ${name})
    return()
  endif()
  if(ARGN)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
  endif()
  set(src ${CMAKE_BINARY_DIR}/vuka_pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// Builds the shared precompiled header only.\n")
  if(kind STREQUAL "test")
    add_executable(${name} EXCLUDE_FROM_ALL ${src})
    target_link_libraries(${name} PRIVATE GTest::gmock GTest::gtest_main Threads::Threads ${ARGN})
    target_compile_options(${name} PRIVATE ${VUKA_WARNINGS} ${VUKA_TEST_COMPILE_OPTIONS})
    target_precompile_headers(${name} PRIVATE ${VUKA_PCH_GTEST_HEADERS})
  else()
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${src})
    target_link_libraries(${name} PRIVATE ${ARGN})
    target_compile_options(${name} PRIVATE ${VUKA_WARNINGS})
  endif()
  if(ARGN)
    target_precompile_headers(${name} PRIVATE ${VUKA_PCH_QT_HEADERS})
  endif()
  if(hidden)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()

# Gives target `tgt` the shared header of its kind ("test" or "other").
# Further arguments are link items to count beside the target's own.
function(_vuka_use_pch tgt kind)
  get_target_property(wanted ${tgt} VUKA_PCH)
  get_target_property(own ${tgt} PRECOMPILE_HEADERS)
  get_target_property(reused ${tgt} PRECOMPILE_HEADERS_REUSE_FROM)
  if(NOT VUKA_PCH OR (NOT wanted AND NOT wanted STREQUAL "wanted-NOTFOUND") OR own OR reused)
    return()
  endif()
  get_target_property(libs ${tgt} LINK_LIBRARIES)
  if(NOT libs)
    set(libs "")
  endif()
  list(APPEND libs ${ARGN})
  _vuka_links_qt(qt ${libs})
  if(qt STREQUAL "other")
    # Qt compiles its users position-independent, which neither shared header is; the
    # other Qt modules are cheap to parse, so these targets go without one.
    return()
  endif()
  get_target_property(visibility ${tgt} CXX_VISIBILITY_PRESET)
  get_target_property(inlines ${tgt} VISIBILITY_INLINES_HIDDEN)
  set(hidden OFF)
  set(suffix "")
  if(visibility STREQUAL "hidden" OR inlines)
    if(NOT visibility STREQUAL "hidden" OR NOT inlines)
      return()   # half hidden: no donor is built that way
    endif()
    set(hidden ON)
    set(suffix "_hidden")
  endif()
  if(kind STREQUAL "test" AND qt)
    _vuka_pch_donor(vuka_pch_gtest_qt${suffix} test ${hidden} Qt6::Widgets)
    target_precompile_headers(${tgt} REUSE_FROM vuka_pch_gtest_qt${suffix})
  elseif(kind STREQUAL "test")
    _vuka_pch_donor(vuka_pch_gtest${suffix} test ${hidden})
    target_precompile_headers(${tgt} REUSE_FROM vuka_pch_gtest${suffix})
  elseif(qt)
    _vuka_pch_donor(vuka_pch_qt${suffix} other ${hidden} Qt6::Widgets)
    target_precompile_headers(${tgt} REUSE_FROM vuka_pch_qt${suffix})
  endif()
endfunction()

# Every target defined below directory `dir`, recursively.
function(_vuka_targets_below out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _vuka_targets_below(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Runs once the whole tree is configured: the shared header for the Qt Widgets targets made
# without vuka_add_test, and "vuka_threaded_tests", which builds exactly the suites of the
# ThreadSanitizer pass (and what they need) and nothing else.
function(_vuka_finish)
  _vuka_targets_below(all ${CMAKE_SOURCE_DIR})
  foreach(tgt IN LISTS all)
    get_target_property(type ${tgt} TYPE)
    if(tgt MATCHES "^vuka_pch_" OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    _vuka_use_pch(${tgt} other)
  endforeach()
  get_property(threaded GLOBAL PROPERTY VUKA_THREADED_SUITES)
  add_custom_target(vuka_threaded_tests)
  if(threaded)
    add_dependencies(vuka_threaded_tests ${threaded})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vuka_finish)

# vuka_add_test(NAME name SOURCES ... LIBS ... [THREADED] [QT])
# Builds one GoogleTest program and registers its cases with ctest. QT gives the program
# one QApplication on the offscreen platform for all its tests. THREADED marks a
# suite that also runs in the ThreadSanitizer pass (label "threaded"); with
# VUKA_THREADED_ONLY only those suites are built.
function(vuka_add_test)
  cmake_parse_arguments(T "THREADED;QT" "NAME" "SOURCES;LIBS" ${ARGN})
  if(VUKA_THREADED_ONLY AND NOT T_THREADED)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  if(T_QT)
    # The program's one QApplication (platform/testsupport).
    target_link_libraries(${T_NAME} PRIVATE vuka_qt_test_main)
  endif()
  target_compile_options(${T_NAME} PRIVATE ${VUKA_WARNINGS} ${VUKA_TEST_COMPILE_OPTIONS})
  if(VUKA_UNITY_TESTS)
    set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # Included into the unit's file, a source reads to GCC as a header, so fixtures in an
    # anonymous namespace would warn; the unit is one translation unit, which makes them sound.
    target_compile_options(${T_NAME} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  # One label per suite: "threaded" suites also run in the ThreadSanitizer pass.
  set(labels unit)
  if(T_THREADED)
    set(labels threaded)
  endif()
  if(T_QT)
    # Its Qt Widgets come through the shared test main, which may be defined later.
    _vuka_use_pch(${T_NAME} test Qt6::Widgets)
  else()
    _vuka_use_pch(${T_NAME} test)
  endif()
  if(T_THREADED)
    set_property(GLOBAL APPEND PROPERTY VUKA_THREADED_SUITES ${T_NAME})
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
  target_compile_options(${B_NAME} PRIVATE ${VUKA_WARNINGS} ${VUKA_TEST_COMPILE_OPTIONS})
  if(VUKA_TEST_COMPILE_OPTIONS)
    # The shared Qt header is built optimised, which an unoptimised compile cannot use.
    set_target_properties(${B_NAME} PROPERTIES VUKA_PCH OFF)
  endif()
endfunction()
