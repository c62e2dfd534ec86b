# cmake --install: the executable, its modules, its launcher entry and icon,
# the resources and the copyright file, laid out as the program looks for
# them (<prefix>/bin, <prefix>/lib/lumetra and <prefix>/share/<bundle id>);
# cpack -G DEB packages the same. cmake/Uninstall.cmake removes what the
# install wrote, as the manifest it keeps in the prefix lists it.

install(TARGETS lumetra RUNTIME DESTINATION bin)
# The program's private modules, in its own library folder, where it loads
# them from. They are installed as built (stripped already): the program
# loads only the files whose digest it was built with.
install(FILES ${LUMETRA_MODULE_FILES} DESTINATION lib/lumetra)
install(FILES resources/versionhistory.html DESTINATION share/${LUMETRA_BUNDLE_IDENTIFIER})
install(FILES packaging/copyright DESTINATION share/doc/lumetra)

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
set(LUMETRA_PACKAGE_MAINTAINER "Tesmer Software, Inc. <support@tesmer.com>" CACHE STRING
  "Maintainer of the Debian package, as Name <address>")
set(CPACK_PACKAGE_CONTACT "${LUMETRA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMETRA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Choose each display's resolution, refresh rate and scaling from the tray")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# dpkg-shlibdeps finds the libraries; Qt loads its X11 platform plugin at run
# time, which no link shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "adwaita-icon-theme")
include(CPack)
