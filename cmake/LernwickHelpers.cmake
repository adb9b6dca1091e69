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

# The sanitizer build (scripts/test.sh) builds only this target and runs only tests labelled "sanitize".
if(NOT TARGET lw_sanitize_tests)
  add_custom_target(lw_sanitize_tests)
endif()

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
  if(ARG_WEB)
    target_link_libraries(${name} PRIVATE LernwickTestMainWeb)
  elseif(ARG_GUI)
    target_link_libraries(${name} PRIVATE LernwickTestMainGui)
  else()
    target_link_libraries(${name} PRIVATE LernwickTestMainCore)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} PlatformCore GTest::gtest GTest::gmock)
  lw_bundle_info(${name} IDENTIFIER com.lernwick.tests NAME LernwickTests KEYS CFBundleURLSchemes=lernwick)
  set(labels "unit")
  if(ARG_SANITIZE)
    set(labels "sanitize")
    add_dependencies(lw_sanitize_tests ${name})
  endif()
  # The test main sets up the offscreen platform itself. gtest_discover_tests passes properties through
  # a generated script that splits lists, so each property here holds a single value.
  set(properties LABELS "${labels}")
  if(ARG_NO_LEAK_CHECK)
    list(APPEND properties ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()

