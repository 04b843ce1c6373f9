# Windows build: the program and, when cross-built on Linux, its Win32 tests
# and the end-to-end suite, run under Wine.
enable_language(RC)

add_compile_definitions(UNICODE _UNICODE)
if(MINGW)
  # Self-contained executables: no MinGW runtime or threading DLL beside them.
  # No link time in the PE header (it is 0), so that two builds of one commit
  # give the same bytes, and with them the same header checksum.
  add_link_options(-static -static-libgcc $<$<LINK_LANGUAGE:CXX>:-static-libstdc++> -Wl,--no-insert-timestamp)
endif()
if(CMAKE_CROSSCOMPILING)
  # Every Windows executable of the build, tests included, runs through Wine in
  # the build tree's own prefix, under the loader of its kind: wine for PE32,
  # wine64 for PE32+ (on the PATH, or where Debian 12 and 13 keep it, in
  # /usr/lib/wine). Where there is no wine32 (Debian unstable), wine runs the
  # PE32 programs in wine64 too (WoW64).
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    find_program(LINTROVE_WINE_LOADER NAMES wine64 PATHS /usr/lib/wine REQUIRED)
  else()
    find_program(LINTROVE_WINE_LOADER NAMES wine REQUIRED)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${PROJECT_SOURCE_DIR}/tools/wine-run.sh;--loader=${LINTROVE_WINE_LOADER};${PROJECT_BINARY_DIR}")
  # Installing, and so CPack, takes what is built and builds nothing itself:
  # here "all" holds every test and benchmark too, while an archive needs only
  # the program and its cursors (tools/package.sh builds just those). A build
  # on Windows has no tests, and there the package target builds the program.
  set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_library(lintrove_win STATIC
  platform/bitmaps.cpp
  raster/draw_line.cpp
  canvas/colour_slot.cpp
  canvas/canvas.cpp
  palette/alpha_slider.cpp
  palette/palette.cpp
  version/version_report.cpp
  app/main_dialog.cpp
  app/startup.cpp
)
target_link_libraries(lintrove_win PRIVATE lintrove_warnings)
target_link_libraries(lintrove_win PUBLIC lintrove_core gdiplus comctl32 ole32 version)

# The application manifest: res/lintrove.manifest as it is for x86; for x86-64
# the same text with processorArchitecture "amd64" in the program's identity
# and in the Common-Controls dependency, and the same CR LF line ends (file(READ)
# drops the CRs; file(CONFIGURE) puts them back and rewrites only on a change).
set(x86_manifest "${PROJECT_SOURCE_DIR}/res/lintrove.manifest")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(LINTROVE_MANIFEST "${PROJECT_BINARY_DIR}/res/lintrove-amd64.manifest")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${x86_manifest}")
  file(READ "${x86_manifest}" manifest)
  string(REPLACE "processorArchitecture=\"X86\"" "processorArchitecture=\"amd64\"" manifest "${manifest}")
  string(REPLACE "processorArchitecture=\"x86\"" "processorArchitecture=\"amd64\"" manifest "${manifest}")
  string(REGEX MATCHALL "processorArchitecture=\"amd64\"" replaced "${manifest}")
  list(LENGTH replaced replaced)
  if(NOT replaced EQUAL 2)
    message(FATAL_ERROR "${x86_manifest}: expected two processorArchitecture attributes to make the amd64 manifest")
  endif()
  file(CONFIGURE OUTPUT "${LINTROVE_MANIFEST}" CONTENT "${manifest}" @ONLY NEWLINE_STYLE CRLF)
else()
  set(LINTROVE_MANIFEST "${x86_manifest}")
endif()

# The dialog template and the manifest, linked into the program and into the
# in-process tests that run the real dialog.
add_library(lintrove_resources OBJECT res/lintrove.rc)
target_include_directories(lintrove_resources PRIVATE ${PROJECT_SOURCE_DIR}/res)
set_source_files_properties(res/lintrove.rc PROPERTIES
  COMPILE_DEFINITIONS "LINTROVE_MANIFEST=\"${LINTROVE_MANIFEST}\""
  OBJECT_DEPENDS "${LINTROVE_MANIFEST};${PROJECT_SOURCE_DIR}/res/resource.h")

add_executable(GdipLintrove WIN32 app/main.cpp $<TARGET_OBJECTS:lintrove_resources>)
target_link_libraries(GdipLintrove PRIVATE lintrove_warnings)
target_link_libraries(GdipLintrove PRIVATE lintrove_win)
if(MINGW)
  target_link_options(GdipLintrove PRIVATE -municode)
endif()

# The class cursors, drawn from readable sources by the project's generator,
# land in Cursors\ beside the program, where it is started from.
set(cursor_names Pencil ColorPicker)
set(cursor_files)
foreach(name IN LISTS cursor_names)
  list(APPEND cursor_files "${PROJECT_BINARY_DIR}/Cursors/${name}.cur")
endforeach()
add_custom_command(
  OUTPUT ${cursor_files}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/make_cursors.py
          ${PROJECT_SOURCE_DIR}/tools/cursors ${PROJECT_BINARY_DIR}/Cursors
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_cursors.py
          ${PROJECT_SOURCE_DIR}/tools/cursors/Pencil.txt
          ${PROJECT_SOURCE_DIR}/tools/cursors/ColorPicker.txt
  COMMENT "Drawing the class cursors"
  VERBATIM)
add_custom_target(cursors ALL DEPENDS ${cursor_files})

# A short text for Windows users and the licence beside the program, with the
# CR LF line ends Notepad wants.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(LINTROVE_ARCHIVE_SYSTEM win64)
  set(LINTROVE_ARCHITECTURE_TEXT "64-bit (x86-64)")
else()
  set(LINTROVE_ARCHIVE_SYSTEM win32)
  set(LINTROVE_ARCHITECTURE_TEXT "32-bit (x86)")
endif()
configure_file(package/ReadMe.txt.in ${PROJECT_BINARY_DIR}/ReadMe.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

install(TARGETS GdipLintrove RUNTIME DESTINATION .)
install(FILES ${cursor_files} DESTINATION Cursors)
install(FILES ${PROJECT_BINARY_DIR}/ReadMe.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)

# The release archive, GdipLintrove-<version>-win32.zip or -win64.zip in
# packages/: one folder of that name holding what is installed above. CPack
# makes it; cmake/repack-archive.cmake then fixes its entries' order, dates and
# permissions, so that the same commit always gives the same bytes.
find_package(Git QUIET)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME GdipLintrove)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME ${LINTROVE_ARCHIVE_SYSTEM})
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(LINTROVE_ARCHIVE ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/repack-archive.cmake)
set(CPACK_LINTROVE_PYTHON ${Python3_EXECUTABLE})
set(CPACK_LINTROVE_GIT ${GIT_EXECUTABLE})
set(CPACK_LINTROVE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
# (CPack leaves CPACK_PACKAGE_FILE_NAME naming the source package.)
include(CPack)

# The tests run under Wine, so only a tree cross-built on Linux has them. They
# are built with GoogleTest's sources, which the run set of tools/install-deps.sh
# does not hold. LINTROVE_TESTS: ON (the presets) stops here, saying what to
# install, when the sources are not there; IF_FOUND (tools/run.sh and
# tools/package.sh, which build the program alone) configures the tests only
# when they are; OFF never does.
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()
set(LINTROVE_TESTS ON CACHE STRING "Configure the Windows tests and benchmarks: ON, OFF or IF_FOUND (when GoogleTest's sources are there)")
set_property(CACHE LINTROVE_TESTS PROPERTY STRINGS ON OFF IF_FOUND)
set(LINTROVE_GTEST_SOURCE /usr/src/googletest CACHE PATH
  "GoogleTest's sources (Debian's package googletest), built with this toolchain for the tests")
if(NOT LINTROVE_TESTS MATCHES "^(ON|OFF|IF_FOUND)$")
  message(FATAL_ERROR "LINTROVE_TESTS is ${LINTROVE_TESTS}: ON, OFF or IF_FOUND")
endif()
if(LINTROVE_TESTS STREQUAL "OFF")
  return()
endif()
if(NOT EXISTS "${LINTROVE_GTEST_SOURCE}/CMakeLists.txt")
  if(LINTROVE_TESTS STREQUAL "IF_FOUND")
    return()
  endif()
  message(FATAL_ERROR "GoogleTest's sources are not in ${LINTROVE_GTEST_SOURCE} (LINTROVE_GTEST_SOURCE), "
    "and this tree is configured for tests (LINTROVE_TESTS=ON): install Debian's package googletest "
    "(tools/install-deps.sh test installs it), or configure with -DLINTROVE_TESTS=OFF for the program alone.")
endif()

# GoogleTest from Debian's sources, built with this toolchain.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${LINTROVE_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The Wine sessions every Windows test runs in (tools/wine-session.sh; what
# they are: docs/testing.md, "How the Windows tests share the displays"). The
# tests that need a display take one through ctest's resource allocation
# (RESOURCE_GROUPS displays:1): the test command passes the spec file that
# lists the pool (wine/displays.json, written when the sessions start); a
# ctest run by hand without one has this tree's own, which lists the default
# session alone, so that its display tests run one at a time there. The
# fixture starts and stops the sessions for a ctest run of its own; inside a
# run that owns them (LINTROVE_SESSION_OWNER: the test command, or a person
# who started them by hand) that run starts and stops them, and the fixture
# only checks that they are up.
set(LINTROVE_ONE_DISPLAY_SPEC "${PROJECT_BINARY_DIR}/wine/one-display.json")
file(CONFIGURE OUTPUT "${LINTROVE_ONE_DISPLAY_SPEC}"
  CONTENT "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"displays\": [{\"id\": \"default\"}]}]}\n")
set(CTEST_RESOURCE_SPEC_FILE "${LINTROVE_ONE_DISPLAY_SPEC}")
add_test(NAME wine_session_start
  COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-session.sh start --fixture ${PROJECT_BINARY_DIR})
add_test(NAME wine_session_stop
  COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-session.sh stop --fixture ${PROJECT_BINARY_DIR})
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine)

add_subdirectory(tests/oracle)
include(${PROJECT_SOURCE_DIR}/cmake/WineTestCases.cmake)
add_subdirectory(tests/support)
add_subdirectory(tests/win32)
add_subdirectory(tests/robust)
add_subdirectory(tests/e2e)
add_subdirectory(tests/release)
add_subdirectory(bench)

# The in-process test executables named by the directories above run with
# unmanaged windows, set in every session before any of them starts.
get_property(unmanaged_executables GLOBAL PROPERTY lintrove_unmanaged_executables)
add_test(NAME wine_unmanaged_windows
  COMMAND ${PROJECT_SOURCE_DIR}/tests/win32/unmanaged_windows.sh
          ${PROJECT_SOURCE_DIR}/tools/wine-run.sh ${PROJECT_BINARY_DIR} ${unmanaged_executables})
set_tests_properties(wine_unmanaged_windows PROPERTIES
  FIXTURES_REQUIRED wine FIXTURES_SETUP unmanaged_windows)
