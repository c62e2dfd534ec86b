cmake_policy(VERSION 3.25)
# The install's first step (install(SCRIPT)): notes which of the folders the
# install writes into, LUMETRA_INSTALL_FOLDERS and those above them, are not
# in the prefix yet. cmake/InstallManifest.cmake lists them in the manifest,
# and cmake/Uninstall.cmake removes them again when they are left empty.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(LUMETRA_MADE_FOLDERS)
set(LUMETRA_KNOWN_FOLDERS)
foreach(folder IN LISTS LUMETRA_INSTALL_FOLDERS)
  while(NOT folder STREQUAL "" AND NOT folder IN_LIST LUMETRA_KNOWN_FOLDERS)
    list(APPEND LUMETRA_KNOWN_FOLDERS "${folder}")
    if(NOT IS_DIRECTORY "$ENV{DESTDIR}${prefix}/${folder}")
      list(APPEND LUMETRA_MADE_FOLDERS "${folder}")
    endif()
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
