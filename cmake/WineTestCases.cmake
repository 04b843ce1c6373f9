# Each GoogleTest case of a Windows test executable is a ctest test of its own.
# The executable lists its cases itself (--gtest_list_tests) after each build of
# it, through the tree's emulator, tools/wine-run.sh: outside a test session
# that runs it in the tree's Wine prefix (made first if it is not there yet)
# with no display. That costs a second or two per executable, once per build
# and beside the rest of the build, and `ctest -N` then lists every case
# without starting Wine. Listing when ctest starts (DISCOVERY_MODE PRE_TEST)
# would not have the session either, since ctest reads its test files before
# any fixture runs, and would list one executable after another at every ctest
# run after a build.
include(GoogleTest)

# What a test that uses the pointer, the keyboard focus or the screen asks of
# ctest: one of the tree's displays (a Wine session with an Xvfb of its own,
# docs/testing.md), its alone while it runs. Such tests run side by
# side, one on each display, and the tests without a display run beside them
# in the default session. A test that shows a window takes a display too,
# since that window may take the focus or cover what another test reads from
# the screen. The test finds its session from CTEST_RESOURCE_GROUP_0_DISPLAYS.
set(LINTROVE_DISPLAY_RESOURCE "displays:1")

# A tree that is only built (the clang trees) runs no Wine at all: its test
# executables are built, and not listed.
option(LINTROVE_LIST_TEST_CASES
  "List each Windows test executable's cases under Wine after it is built, one ctest test per case" ON)

# lintrove_wine_test_cases(TARGET PREFIX NAME LABEL LABEL TIMEOUT SECONDS
#                          [DISPLAY] [COST SECONDS] [EXTRA_ARGS ARG...]
#                          [SUITE_TIMEOUTS SUITE:SECONDS...])
# The cases of TARGET, named NAME.Suite.Case, each run in the tree's Wine
# session with unmanaged windows, labelled LABEL, within SECONDS (or within the
# SECONDS of their suite), with ARGs after the case's filter. DISPLAY: each
# takes a display of its own. COST: about how long a case takes, so that a
# first run, before ctest has times of its own, starts the long ones first.
# Every executable named here ends as tests/support/test_end.cpp says (in the
# trees that are only built too), which tools/wine-run.sh relies on.
function(lintrove_wine_test_cases target)
  cmake_parse_arguments(arg "DISPLAY" "PREFIX;LABEL;TIMEOUT;COST" "EXTRA_ARGS;SUITE_TIMEOUTS" ${ARGN})
  target_link_libraries(${target} PRIVATE lintrove_test_end)
  if(NOT LINTROVE_LIST_TEST_CASES)
    return()
  endif()
  gtest_discover_tests(${target}
    TEST_PREFIX "${arg_PREFIX}."
    EXTRA_ARGS ${arg_EXTRA_ARGS}
    TEST_LIST ${target}_cases
    # A first build makes the tree's prefix here, which can take a minute on a
    # busy machine.
    DISCOVERY_TIMEOUT 600)

  # The properties go on once ctest has read the list (the list-valued ones
  # would not survive gtest_discover_tests' PROPERTIES).
  set(properties "FIXTURES_REQUIRED \"wine;unmanaged_windows\" LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT}")
  if(arg_DISPLAY)
    string(APPEND properties " RESOURCE_GROUPS ${LINTROVE_DISPLAY_RESOURCE}")
  endif()
  if(arg_COST)
    string(APPEND properties " COST ${arg_COST}")
  endif()
  string(CONCAT script "# What the cases that ${target} lists share.\n"
             "foreach(case IN LISTS ${target}_cases)\n"
             "  set_tests_properties(\"\${case}\" PROPERTIES ${properties})\n")
  foreach(pair IN LISTS arg_SUITE_TIMEOUTS)
    string(REPLACE ":" ";" parts "${pair}")
    list(GET parts 0 suite)
    list(GET parts 1 seconds)
    string(APPEND script
      "  string(FIND \"\${case}\" \"${arg_PREFIX}.${suite}.\" at)\n"
      "  if(at EQUAL 0)\n"
      "    set_tests_properties(\"\${case}\" PROPERTIES TIMEOUT ${seconds})\n"
      "  endif()\n")
  endforeach()
  string(APPEND script "endforeach()\n")
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.cmake")
  file(CONFIGURE OUTPUT "${file}" CONTENT "${script}" @ONLY)
  # After gtest_discover_tests' own file, which defines the cases.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")

  set_property(GLOBAL APPEND PROPERTY lintrove_unmanaged_executables ${target}.exe)
endfunction()
