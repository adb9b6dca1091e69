# Shared CMake helpers.

# lw_bundle_info(<target> IDENTIFIER <id> NAME <name> [DISPLAY_NAME <n>] [KEYS key=value ...])
# Compiles a key/value table into <target> that BundleInfo::mainBundle() serves: the per-executable
# information keys (identifier, name, version, log level, ...). Every executable, tests included, has one.
function(lw_bundle_info target)
  cmake_parse_arguments(ARG "" "IDENTIFIER;NAME;DISPLAY_NAME" "KEYS" ${ARGN})
  if(NOT ARG_DISPLAY_NAME)
    set(ARG_DISPLAY_NAME "${ARG_NAME}")
  endif()
  set(entries "")
  string(APPEND entries "        {QStringLiteral(\"CFBundleIdentifier\"), QStringLiteral(\"${ARG_IDENTIFIER}\")},\n")
  string(APPEND entries "        {QStringLiteral(\"CFBundleName\"), QStringLiteral(\"${ARG_NAME}\")},\n")
  string(APPEND entries "        {QStringLiteral(\"CFBundleDisplayName\"), QStringLiteral(\"${ARG_DISPLAY_NAME}\")},\n")
  string(APPEND entries "        {QStringLiteral(\"CFBundleShortVersionString\"), QStringLiteral(\"${PROJECT_VERSION}\")},\n")
  string(APPEND entries "        {QStringLiteral(\"CFBundleVersion\"), QStringLiteral(\"${PROJECT_VERSION}\")},\n")
  foreach(kv IN LISTS ARG_KEYS)
    string(FIND "${kv}" "=" eq)
    string(SUBSTRING "${kv}" 0 ${eq} key)
    math(EXPR vstart "${eq} + 1")
    string(SUBSTRING "${kv}" ${vstart} -1 value)
    string(APPEND entries "        {QStringLiteral(\"${key}\"), QStringLiteral(\"${value}\")},\n")
  endforeach()
  set(LW_BUNDLE_ENTRIES "${entries}")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_bundle_info.cpp")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/bundle_info.cpp.in "${out}" @ONLY)
  target_sources(${target} PRIVATE "${out}")
endfunction()

# Precompiled headers. Most of a compile here is spent reading the same Qt and standard headers, so
# every target with several sources precompiles the ones its folders use most, once for the target.
# The level says what the target links: CORE (QtCore), GUI (and QtGui), WIDGETS (and QtWidgets), WEB (and
# the web engine's widgets). TEST adds GoogleTest. LW_PRECOMPILE_HEADERS=OFF compiles without them (to
# check that every file includes what it uses).
option(LW_UNITY_TESTS "Compile each test program's sources in batches (unity build)" ON)
set(LW_UNITY_TESTS_BATCH 8 CACHE STRING "Test sources per batch of a unity build")
option(LW_PRECOMPILE_HEADERS "Precompile the most used Qt and standard headers of each larger target" ON)
set(LW_PCH_CORE <algorithm> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
  <QList> <QMap> <QObject> <QPointer> <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl>
  <QVariant>)
set(LW_PCH_GUI <QColor> <QImage> <QPainter>)
set(LW_PCH_WIDGETS <QAction> <QApplication> <QBoxLayout> <QLabel> <QMenu> <QPushButton> <QWidget>)
set(LW_PCH_WEB <QWebEnginePage> <QWebEngineView>)
# A header precompiled for a target costs about as much as compiling two of its sources: targets with
# fewer sources than this compile faster without.
set(LW_PCH_MIN_SOURCES 6)

# lw_precompile(<target> CORE|GUI|WIDGETS|WEB [TEST])
function(lw_precompile target level)
  if(NOT LW_PRECOMPILE_HEADERS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS LW_PCH_MIN_SOURCES)
    return()
  endif()
  set(headers ${LW_PCH_CORE})
  if(level MATCHES "^(GUI|WIDGETS|WEB)$")
    list(APPEND headers ${LW_PCH_GUI})
  endif()
  if(level MATCHES "^(WIDGETS|WEB)$")
    list(APPEND headers ${LW_PCH_WIDGETS})
  endif()
  if(level STREQUAL "WEB")
    list(APPEND headers ${LW_PCH_WEB})
  endif()
  if("TEST" IN_LIST ARGN)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# The sanitizer build (scripts/test.sh) builds only this target and runs only tests labelled "sanitize".
if(NOT TARGET lw_sanitize_tests)
  add_custom_target(lw_sanitize_tests)
endif()

# Included by every test program's CTest file (see lw_add_test).
set(LW_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/LernwickTestSuites.cmake")

# lw_add_test(<name> SOURCES ... LIBS ... [GUI|WEB] [SANITIZE])
# A GoogleTest executable run through CTest. GUI tests get a QApplication on the offscreen platform;
# WEB tests also get the application's web schemes registered before it, so they can load pages.
# SANITIZE adds the test to the AddressSanitizer/UBSan run (readers of outside bytes).
# NO_LEAK_CHECK turns LeakSanitizer off for it in that run: with GCC 12 and glibc 2.36 its tracer can
# crash at exit after Qt has loaded its image plug-ins ("Tracer caught signal 11"), failing tests that
# passed. AddressSanitizer and UBSan still check them.
function(lw_add_test name)
  cmake_parse_arguments(ARG "GUI;WEB;SANITIZE;NO_LEAK_CHECK" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # A test program's own code is compiled at -O1, which compiles much faster than -O2: test code runs
  # once per test, so -O2 would not pay for itself (the libraries under test keep the build's level).
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${name} PRIVATE -O1)
  endif()
  if(ARG_WEB)
    target_link_libraries(${name} PRIVATE LernwickTestMainWeb)
    lw_precompile(${name} WEB TEST)
  elseif(ARG_GUI)
    target_link_libraries(${name} PRIVATE LernwickTestMainGui)
    lw_precompile(${name} WIDGETS TEST)
  else()
    target_link_libraries(${name} PRIVATE LernwickTestMainCore)
    lw_precompile(${name} GUI TEST)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} PlatformCore GTest::gtest GTest::gmock)
  # Test sources compile in batches: a test file is mostly fixture code over the same headers, so
  # one compiler run per batch halves the tests' compile time. In a batch the sources are included
  # into one file, where GCC would take their fixtures in unnamed namespaces for header code.
  if(LW_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LW_UNITY_TESTS_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  lw_bundle_info(${name} IDENTIFIER com.lernwick.tests NAME LernwickTests KEYS CFBundleURLSchemes=lernwick)
  set(labels "unit")
  if(ARG_SANITIZE)
    set(labels "sanitize")
    add_dependencies(lw_sanitize_tests ${name})
  endif()
  # The test main sets up the offscreen platform itself. CTest runs each suite as one test
  # (cmake/LernwickTestSuites.cmake, included when CTest starts, lists them).
  set(environment "")
  if(ARG_NO_LEAK_CHECK)
    set(environment "ASAN_OPTIONS=detect_leaks=0")
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(LW_SUITES_NAME [==[${name}]==])
set(LW_SUITES_EXE [==[$<TARGET_FILE:${name}>]==])
set(LW_SUITES_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(LW_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(LW_SUITES_LABELS [==[${labels}]==])
set(LW_SUITES_ENVIRONMENT [==[${environment}]==])
include([==[${LW_TEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

