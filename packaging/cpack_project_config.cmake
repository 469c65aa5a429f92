# Read by cpack when it makes a package: the time stamps of the .deb's archive members and files
# are those of the last commit (SOURCE_DATE_EPOCH, unless the caller set one), so that two builds
# of one commit give the same bytes. Outside a git checkout cpack takes the current time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_TREEVIEW_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  endif()
endif()
