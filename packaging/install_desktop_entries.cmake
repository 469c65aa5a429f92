# Run by `cmake --install` (and by cpack's install into its staging folder): each viewer's desktop
# entry into PREFIX/share/applications. Under /usr the entry names the program alone, found on
# PATH; under any other prefix (~/.local, /opt/treeview) Exec and TryExec give the installed
# program's full path, since a menu drops an entry whose program is not on PATH, and ~/.local/bin
# joins PATH only at the next login after it first exists.
# Needs TREEVIEW_DESKTOP_SOURCE (the folder of the entries) and TREEVIEW_DESKTOP_STAGING (a folder
# of the build to write them to).
cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}/")  # /usr, /usr/ and /usr//. alike
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
foreach(viewer treeview_gl treeview_gdi)
  file(READ "${TREEVIEW_DESKTOP_SOURCE}/${viewer}.desktop" entry)
  if(NOT prefix STREQUAL "/usr")
    set(program "${prefix}/bin/${viewer}")
    # Exec: quoted where the path holds a reserved character, with ", `, $ and \ escaped inside
    # the quotes and % doubled; then, as for every string value, each \ written twice.
    set(exec "${program}")
    if(exec MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
      string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
      set(exec "\"${exec}\"")
    endif()
    string(REPLACE "%" "%%" exec "${exec}")
    string(REPLACE "\\" "\\\\" exec "${exec}")
    string(REPLACE "\\" "\\\\" try_exec "${program}")
    string(REPLACE "\nExec=${viewer}\n" "\nTryExec=${try_exec}\nExec=${exec}\n" entry "${entry}")
  endif()
  file(WRITE "${TREEVIEW_DESKTOP_STAGING}/${viewer}.desktop" "${entry}")
  file(INSTALL "${TREEVIEW_DESKTOP_STAGING}/${viewer}.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
endforeach()
