# Runs at CTest time, included from the file that lw_add_test() generates for each test program: lists
# the program's test suites (--gtest_list_tests, again only when the program is newer than the list)
# and adds one CTest test per suite, which runs that suite's cases in one process.
#
# One process per suite rather than per case: a test program's start (Qt, for page tests a web
# engine with its processes, under the sanitizers their run time) costs more than most cases do, and
# a suite's cases share their fixture's setup code anyway. `ctest -R Suite` picks a suite; the program
# itself takes --gtest_filter for a single case.
#
# Expects LW_SUITES_NAME, LW_SUITES_EXE, LW_SUITES_LIST (the generated list), LW_SUITES_DIR (working
# folder), LW_SUITES_LABELS and LW_SUITES_ENVIRONMENT (empty or one NAME=value).
if(NOT EXISTS "${LW_SUITES_EXE}")
  add_test("${LW_SUITES_NAME}_NOT_BUILT" "${LW_SUITES_NAME}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${LW_SUITES_LIST}" OR "${LW_SUITES_EXE}" IS_NEWER_THAN "${LW_SUITES_LIST}")
  execute_process(COMMAND "${LW_SUITES_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${LW_SUITES_DIR}"
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Could not list the tests of ${LW_SUITES_EXE} (${result}):\n${listing}\n${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  foreach(line IN LISTS lines)
    # Suites stand at the start of a line and end in a dot ("Suite." or "Prefix/Suite/0.  # TypeParam
    # = ..."); their cases follow, indented.
    if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
      continue()
    endif()
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "(^|/)DISABLED_")
      continue()
    endif()
    string(APPEND content
      "add_test([==[${suite}]==] [==[${LW_SUITES_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${LW_SUITES_DIR}]==] "
      "LABELS [==[${LW_SUITES_LABELS}]==])\n")
    if(LW_SUITES_ENVIRONMENT)
      string(APPEND content
        "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT [==[${LW_SUITES_ENVIRONMENT}]==])\n")
    endif()
  endforeach()
  file(WRITE "${LW_SUITES_LIST}" "${content}")
endif()
include("${LW_SUITES_LIST}")
