# Run by cpack between its install into the staging folder and the making of the packages.
# - Modes as dpkg-deb expects them whatever the packager's umask: the folders cpack itself makes
#   there (./usr/, usr/bin, ...) take the umask, so under umask 077 the package would install
#   /usr/share/applications as 0700. Every folder becomes 0755, every file 0644, or 0755 where it
#   had an execute bit.
# - The ELF programs lose .comment and .note as dh_strip removes them (cpack's own strip keeps
#   both); the build ids (.note.gnu.build-id) stay.
execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_DIRECTORY}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot set the modes in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
  foreach(program IN LISTS programs)
    execute_process(COMMAND "${CPACK_TREEVIEW_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${CPACK_TREEVIEW_STRIP} cannot strip ${program}")
    endif()
  endforeach()
endif()
