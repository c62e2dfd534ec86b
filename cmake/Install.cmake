# cmake --install: the executable, its modules, its launcher entry and icon,
# the resources, the copyright file and the changelog, laid out as the
# program looks for them (<prefix>/bin, <prefix>/lib/lumetra and
# <prefix>/share/<bundle id>);
# cpack -G DEB packages the same. cmake/Uninstall.cmake removes what the
# install wrote, as the manifest it keeps in the prefix lists it.

# First, before any file is written: the folders of the prefix that are not
# there yet, which the uninstall then removes when it leaves them empty. Every
# install rule's folder is listed here; the manifest's step warns of a file
# written elsewhere.
set(LUMETRA_INSTALL_FOLDERS bin lib/lumetra share/${LUMETRA_BUNDLE_IDENTIFIER} share/doc/lumetra
  share/applications share/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND LUMETRA_INSTALL_FOLDERS share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(CODE "set(LUMETRA_INSTALL_FOLDERS \"${LUMETRA_INSTALL_FOLDERS}\")")
install(SCRIPT cmake/InstallFolders.cmake)

install(TARGETS lumetra RUNTIME DESTINATION bin)
# The program's private modules, in its own library folder, where it loads
# them from. They are installed as built (stripped already): the program
# loads only the files whose digest it was built with.
install(FILES ${LUMETRA_MODULE_FILES} DESTINATION lib/lumetra)
install(FILES resources/versionhistory.html DESTINATION share/${LUMETRA_BUNDLE_IDENTIFIER})
install(FILES packaging/copyright DESTINATION share/doc/lumetra)
set(LUMETRA_PACKAGE_MAINTAINER "Tesmer Software Inc. <support@tesmer.com>" CACHE STRING
  "Maintainer of the Debian package, as Name <address>")
# Debian reads a comma in the field as the end of one contact: the name goes
# without, also where the setting has one (as build trees configured before).
string(REPLACE "," "" LUMETRA_DEBIAN_MAINTAINER "${LUMETRA_PACKAGE_MAINTAINER}")
# The changelog Debian looks for beside the copyright, dated as the build is.
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(LUMETRA_CHANGELOG ${CMAKE_BINARY_DIR}/share/doc/lumetra/changelog.gz)
add_custom_command(OUTPUT ${LUMETRA_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/packaging/changelog
          ${CMAKE_BINARY_DIR}/share/doc/lumetra/changelog
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/share/doc/lumetra/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(lumetra_changelog ALL DEPENDS ${LUMETRA_CHANGELOG})
install(FILES ${LUMETRA_CHANGELOG} DESTINATION share/doc/lumetra)

configure_file(resources/lumetra.desktop.in
  ${CMAKE_BINARY_DIR}/share/${LUMETRA_BUNDLE_IDENTIFIER}.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/${LUMETRA_BUNDLE_IDENTIFIER}.desktop
  DESTINATION share/applications)

# The icon in the hicolor theme: the drawing itself, and pictures at the usual
# sizes for the desktops that do not draw SVG icons.
set(LUMETRA_ICON_SVG ${CMAKE_SOURCE_DIR}/resources/icons/lumetra.svg)
install(FILES ${LUMETRA_ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps
  RENAME ${LUMETRA_BUNDLE_IDENTIFIER}.svg)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(LUMETRA_ICON_PNGS)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/share/icons/hicolor/${size}x${size}/apps/${LUMETRA_BUNDLE_IDENTIFIER}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/icons/hicolor/${size}x${size}/apps
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${LUMETRA_ICON_SVG}
      DEPENDS ${LUMETRA_ICON_SVG} VERBATIM)
    list(APPEND LUMETRA_ICON_PNGS ${png})
  endforeach()
  add_custom_target(lumetra_icons ALL DEPENDS ${LUMETRA_ICON_PNGS})
  install(DIRECTORY ${CMAKE_BINARY_DIR}/share/icons DESTINATION share FILES_MATCHING PATTERN "*.png")
else()
  message(WARNING "rsvg-convert (librsvg2-bin) is missing: only the scalable icon is installed")
endif()

# Last, after every other install rule: the list of what the install put in
# the prefix, kept there for the uninstall; packages leave it out.
set(LUMETRA_MANIFEST share/${LUMETRA_BUNDLE_IDENTIFIER}/install-manifest.txt)
install(CODE "set(LUMETRA_MANIFEST \"${LUMETRA_MANIFEST}\")")
install(SCRIPT cmake/InstallManifest.cmake)
set(CPACK_LUMETRA_MANIFEST ${LUMETRA_MANIFEST})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageStaging.cmake)

set(CPACK_PACKAGE_NAME lumetra)
set(CPACK_PACKAGE_VENDOR "Tesmer Software, Inc.")
set(CPACK_PACKAGE_CONTACT "${LUMETRA_DEBIAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMETRA_DEBIAN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Choose each display's resolution, refresh rate and scaling from the tray")
# Lines as Debian shows them, shorter than 80 characters.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Lumetra lives in the system tray and lists every connected display. Pick"
  "a display, then its resolution, refresh rate or HiDPI scaling, and apply"
  "it. A mode the display does not report as supported goes back after 15"
  "seconds unless you keep it; Ctrl+Alt+Shift+K opens the menu from"
  "anywhere. It runs on X11 (on Wayland through XWayland) and needs a"
  "desktop with a system tray.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# dpkg-shlibdeps finds the libraries, run by cmake/PackageStaging.cmake:
# cpack's own run would also give the package scripts that call ldconfig for
# the modules, which are no shared libraries of the system, and a package with
# a removal script stays listed after its removal. Qt loads its X11 platform
# plugin at run time, which no link shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "adwaita-icon-theme")
include(CPack)
