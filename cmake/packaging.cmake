# packaging.cmake - what an installed treeview holds besides the programs, and the packages cpack
# makes of it. Linux: man pages (compressed as Debian wants them), the copyright and changelog, and
# `cpack -G DEB` -> treeview_VERSION_ARCH.deb whose Depends are what the programs and SDL load at
# run time plus what dpkg-shlibdeps computes from the binaries (a cross build's through the
# target's multiarch libraries). Windows: `cpack -G ZIP` ->
# treeview-VERSION-win64.zip with the three programs, the README and the license.
# Needs gzip (man pages), and for the .deb dpkg-shlibdeps (dpkg-dev) and file.
set(CPACK_PACKAGE_NAME treeview)
set(CPACK_PACKAGE_VENDOR "the treeview authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "swaying Pythagoras tree demos drawn with OpenGL and GDI")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_TREEVIEW_SOURCE_DIR ${PROJECT_SOURCE_DIR})  # for the project config file, read by cpack
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_project_config.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/cpack_pre_build.cmake)  # modes, .comment
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/cpack_post_build.cmake)
set(CPACK_TREEVIEW_STRIP ${CMAKE_STRIP})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
# The source archive is the last commit's tracked files, made by git archive (the package_source
# target below), not cpack's copy of the whole source folder (its build folders and packages
# among it): cpack gets no source configuration, so its own package_source target does not exist.
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/CPackSourceConfig-unused.cmake)
file(REMOVE ${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake)  # an older configuration's, which would reserve the name
add_custom_target(package_source
                  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
                          -DOUTPUT=${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}.tar.gz
                          -DPREFIX=${PROJECT_NAME}-${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/packaging/source_archive.cmake
                  VERBATIM)

if(WIN32)
  # Each program carries the version in its version resource too, and its application manifest
  # (resource 1 of type 24, which Windows reads at start).
  enable_language(RC)
  foreach(entry IN ITEMS "treeview_gl=swaying Pythagoras tree, OpenGL" "treeview_gdi=swaying Pythagoras tree, GDI"
                         "treeview_snapshot=frames of the treeview programs as PNG files")
    string(REGEX REPLACE "=.*" "" TREEVIEW_PROGRAM "${entry}")
    string(REGEX REPLACE "^[^=]*=" "" TREEVIEW_PROGRAM_DESCRIPTION "${entry}")
    set(TREEVIEW_MANIFEST ${PROJECT_BINARY_DIR}/version/${TREEVIEW_PROGRAM}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/host/win32/program.manifest.in ${TREEVIEW_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/host/win32/version.rc.in ${PROJECT_BINARY_DIR}/version/${TREEVIEW_PROGRAM}.rc @ONLY)
    set_source_files_properties(${PROJECT_BINARY_DIR}/version/${TREEVIEW_PROGRAM}.rc PROPERTIES OBJECT_DEPENDS ${TREEVIEW_MANIFEST})
    target_sources(${TREEVIEW_PROGRAM} PRIVATE ${PROJECT_BINARY_DIR}/version/${TREEVIEW_PROGRAM}.rc)
  endforeach()
  # The viewers are GUI programs (no console window opens beside them; a start failure shows in a
  # message box) and carry the desktop icons' art as their icon, made at build time with icotool
  # (icoutils): 16 to 128 pixels as 32-bit images with alpha (title bar, task bar, Explorer), the
  # 256-pixel image as PNG inside the icon, as Windows wants it. The window class registers it.
  find_program(TREEVIEW_ICOTOOL icotool REQUIRED)
  foreach(viewer treeview_gl treeview_gdi)
    target_link_options(${viewer} PRIVATE -mwindows)
    set(art ${PROJECT_SOURCE_DIR}/desktop/icons/hicolor)
    set(icon ${PROJECT_BINARY_DIR}/icon/${viewer}.ico)
    set(images)
    foreach(size 16 24 32 48 64 128)
      list(APPEND images ${art}/${size}x${size}/apps/${viewer}.png)
    endforeach()
    add_custom_command(OUTPUT ${icon}
                       COMMAND ${TREEVIEW_ICOTOOL} -c -b 32 -o ${icon} ${images} -r ${art}/256x256/apps/${viewer}.png
                       DEPENDS ${images} ${art}/256x256/apps/${viewer}.png VERBATIM)
    file(WRITE ${PROJECT_BINARY_DIR}/icon/${viewer}.rc "1 ICON \"${icon}\"\n")
    set_source_files_properties(${PROJECT_BINARY_DIR}/icon/${viewer}.rc PROPERTIES OBJECT_DEPENDS ${icon})
    target_sources(${viewer} PRIVATE ${PROJECT_BINARY_DIR}/icon/${viewer}.rc)
  endforeach()
  # The programs are static: nothing else to ship beside them.
  install(TARGETS treeview_gl treeview_gdi treeview_snapshot RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_PACKAGE_FILE_NAME treeview-${PROJECT_VERSION}-win64)
  include(CPack)
else()
  # Man pages and the changelog carry the version; both are installed compressed with gzip -9n
  # (no name, no time stamp: the same bytes on every build).
  set(TREEVIEW_PACKAGE_MAINTAINER "the treeview authors <treeview-authors@example.org>"
      CACHE STRING "Maintainer of the .deb and its changelog: a name and a mail address")
  set(TREEVIEW_MAN_PAGES treeview_gl.6 treeview_gdi.6 treeview_snapshot.1)
  set(compressed)
  foreach(page IN LISTS TREEVIEW_MAN_PAGES)
    configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
    string(REGEX MATCH "[0-9]$" section ${page})
    install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION share/man/man${section})
    list(APPEND compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
  list(APPEND compressed ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  foreach(file IN LISTS compressed)
    string(REGEX REPLACE "\\.gz$" "" plain ${file})
    add_custom_command(OUTPUT ${file} COMMAND gzip -9nkf ${plain} DEPENDS ${plain} VERBATIM)
  endforeach()
  add_custom_target(treeview_compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION share/doc/treeview)
  # The desktop entries, written at install time for the prefix (packaging/install_desktop_entries.cmake),
  # and each viewer's AppStream metadata with the project's version.
  install(CODE "set(TREEVIEW_DESKTOP_SOURCE \"${PROJECT_SOURCE_DIR}/desktop\")
                set(TREEVIEW_DESKTOP_STAGING \"${PROJECT_BINARY_DIR}/desktop\")")
  install(SCRIPT ${PROJECT_SOURCE_DIR}/packaging/install_desktop_entries.cmake)
  foreach(viewer treeview_gl treeview_gdi)
    configure_file(${PROJECT_SOURCE_DIR}/desktop/org.example.${viewer}.metainfo.xml.in
                   ${PROJECT_BINARY_DIR}/desktop/org.example.${viewer}.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/desktop/org.example.${viewer}.metainfo.xml DESTINATION share/metainfo)
  endforeach()

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TREEVIEW_PACKAGE_MAINTAINER}")
  # The viewers are demos (man section 6) but not games, and live in /usr/bin with the snapshot
  # tool; section games would want them in /usr/games. The desktop entries say Graphics too.
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
         "treeview_gl and treeview_gdi animate a Pythagoras tree whose every apex sways\n"
         "like foliage in wind, redrawn from scratch every frame as fast as the machine\n"
         "allows: 131,071 squares a frame with OpenGL 1.1 immediate mode, or 4,095\n"
         "drawn with GDI-style calls into an off-screen canvas.\n\n"
         "treeview_snapshot draws any frame of either viewer, bit for bit as the viewer\n"
         "does, into a PNG file, without a display.")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # What SDL loads at run time, which dpkg-shlibdeps (reading what the programs link) cannot see;
  # cpack adds to these the packages of the linked libraries (libSDL2, libX11, libwayland-client,
  # libOpenGL, libEGL), so those are not repeated here. SDL's own package may depend on its X11
  # and Wayland libraries (docs/building.md, "Packages", says which releases do); they are named
  # here too, as SDL opens them by name where it is built to load them itself.
  set(TREEVIEW_RUN_TIME_DEPENDS
      # SDL opens libGL.so.1 for treeview_gl's context on X11 (GLX); through libglx-mesa0 it brings
      # Mesa's drivers (libgl1-mesa-dri), which on Debian 12 also serve EGL and the snapshot tool.
      libgl1
      # SDL opens libEGL.so.1 for the contexts on Wayland (treeview_gl's, and the renderer that
      # shows treeview_gdi's canvas there), and libOpenGL.so.0 for desktop OpenGL over EGL; both
      # are linked by treeview_snapshot, so cpack adds them.
      # X11: the extensions SDL uses (shared-memory images, cursors, XInput2 for keys and the
      # pointer, fixes, RandR for the display modes, the screen saver).
      libxext6 libxcursor1 libxi6 libxfixes3 libxrandr2 libxss1
      # Wayland: cursors, EGL windows, the keyboard map, and libdecor for the title bar.
      libwayland-cursor0 libwayland-egl1 libxkbcommon0 libdecor-0-0)
  list(JOIN TREEVIEW_RUN_TIME_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  # libdecor draws the title bar through a plugin it loads at run time; without one, a
  # compositor that leaves decorations to the client shows the window without a title bar
  # (docs/desktops.md, "cmake/packaging.cmake", names some).
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libdecor-0-plugin-1-cairo)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  endif()
  include(CPack)
endif()
