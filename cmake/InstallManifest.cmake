cmake_policy(VERSION 3.25)
# The install's last step (install(SCRIPT)): writes the files this install
# put in its prefix, as paths under the prefix, to the prefix's own
# LUMETRA_MANIFEST, added to those earlier installs there wrote, and the
# folders it made, as paths ending in "/" (cmake/InstallFolders.cmake found
# them). cmake/Uninstall.cmake removes exactly those. The build tree's
# install_manifest.txt cannot serve: every later install from the build
# writes over it, cpack's into its staging folder for /usr too.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(manifest "$ENV{DESTDIR}${prefix}/${LUMETRA_MANIFEST}")
set(entries)
if(EXISTS "${manifest}")
  file(STRINGS "${manifest}" entries)
endif()
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  file(RELATIVE_PATH entry "${prefix}" "${file}")
  if(NOT entry MATCHES "^\\.\\./" AND NOT IS_ABSOLUTE "${entry}")
    list(APPEND entries "${entry}")
    # A folder that was not looked at before the install could be one it
    # made, which the uninstall would then leave behind.
    get_filename_component(folder "${entry}" DIRECTORY)
    if(NOT folder IN_LIST LUMETRA_KNOWN_FOLDERS)
      message(WARNING "${entry} is in a folder missing from LUMETRA_INSTALL_FOLDERS "
        "(cmake/Install.cmake): the uninstall will not know whether the install made it")
    endif()
  endif()
endforeach()
foreach(folder IN LISTS LUMETRA_MADE_FOLDERS)
  list(APPEND entries "${folder}/")
endforeach()
list(APPEND entries "${LUMETRA_MANIFEST}")
list(REMOVE_DUPLICATES entries)
list(SORT entries)
list(JOIN entries "\n" content)
message(STATUS "Installing: ${manifest}")
# Written whole beside it, then put in its place.
file(REMOVE "${manifest}.new")
file(WRITE "${manifest}.new" "${content}\n")
file(RENAME "${manifest}.new" "${manifest}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${prefix}/${LUMETRA_MANIFEST}")
