# Run by CPack once it has made the release archive (CPACK_POST_BUILD_SCRIPTS):
# rewrites it so that two builds of one commit give the same bytes, wherever
# and whenever they are made. Every entry is dated SOURCE_DATE_EPOCH when that
# is set, else the time of the checkout's last commit, else 1980-01-01 (a
# source tree without git).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${epoch}\": it must be a whole number of seconds since 1970")
  endif()
else()
  set(epoch)
  if(CPACK_LINTROVE_GIT)
    execute_process(
      COMMAND "${CPACK_LINTROVE_GIT}" -C "${CPACK_LINTROVE_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE epoch ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(STATUS "No git history in ${CPACK_LINTROVE_SOURCE_DIR} and no SOURCE_DATE_EPOCH: "
                   "the archive's entries are dated 1980-01-01")
    set(epoch 315532800)
  endif()
endif()

foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  execute_process(
    COMMAND "${CPACK_LINTROVE_PYTHON}" "${CPACK_LINTROVE_SOURCE_DIR}/tools/repack_zip.py" --epoch "${epoch}" "${archive}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not rewrite ${archive} with fixed dates and order (${status})")
  endif()
endforeach()
