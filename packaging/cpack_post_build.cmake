# Run by cpack after it made the packages: the .deb's ar members (debian-binary, control.tar.*,
# data.tar.*) take their mode from the files cpack wrote, so from the umask of whoever packaged;
# dpkg-deb writes 100644 for every member, and so does this, in place, for the same bytes under
# any umask. The member headers are 60 bytes each, after the 8-byte magic: the mode at 40, the
# size at 48; a member of odd size is followed by one byte of padding.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${deb}" total)
  set(offset 8)
  while(offset LESS total)
    file(READ "${deb}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    if(NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${deb}: no ar member header at ${offset}")
    endif()
    math(EXPR mode_at "${offset} + 40")
    execute_process(COMMAND sh -c "printf 100644 | dd of=\"$1\" bs=1 seek=$2 conv=notrunc status=none" sh "${deb}"
                            ${mode_at} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${deb}: cannot set the mode of the member at ${offset}")
    endif()
    math(EXPR offset "${offset} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
