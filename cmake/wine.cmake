# wine.cmake - Wine as the tests start it. TREEVIEW_WINE names the launcher made here,
# ${CMAKE_BINARY_DIR}/wine/wine, with wineserver beside it (the scripts look for it there), or is
# empty without Wine. Each runs the system's program of that name without TMPDIR, which the test
# environment sets for every test: Debian's Wine 10 aborts at its start ("free(): invalid
# pointer") when TMPDIR is set and /run/user/UID does not exist (a chroot, a container, a machine
# without a login session). Where its wineserver folder goes then: docs/windows.md.
find_program(TREEVIEW_WINE_LOADER NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
set(TREEVIEW_WINE "")
if(TREEVIEW_WINE_LOADER)
  # Debian's wine64 package has no wine on PATH; its loader and wineserver live in /usr/lib/wine.
  get_filename_component(loader_dir "${TREEVIEW_WINE_LOADER}" DIRECTORY)
  find_program(TREEVIEW_WINESERVER NAMES wineserver HINTS "${loader_dir}" PATHS /usr/lib/wine
               NO_CMAKE_FIND_ROOT_PATH)
  foreach(pair "wine;${TREEVIEW_WINE_LOADER}" "wineserver;${TREEVIEW_WINESERVER}")
    list(GET pair 0 name)
    list(GET pair 1 program)
    if(program)
      file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/wine/${name}" @ONLY
           CONTENT "#!/bin/sh\n# ${name} for this build's tests, without TMPDIR: cmake/wine.cmake says why.\nunset TMPDIR\nexec '${program}' \"$@\"\n")
      file(CHMOD "${CMAKE_BINARY_DIR}/wine/${name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  set(TREEVIEW_WINE "${CMAKE_BINARY_DIR}/wine/wine")
endif()
