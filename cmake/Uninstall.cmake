cmake_minimum_required(VERSION 3.25)
# Removes what `cmake --install` put in the prefix PREFIX (/usr/local unless
# given), as the manifest the install keeps there lists it, then the folders
# that leaves empty. The folders other programs share (bin, lib, share,
# share/applications, share/doc, share/icons) stay even when empty, unless
# the manifest names them (as "lib/") as made by the install. Nothing
# outside the prefix is touched: a manifest that names a path outside it is
# refused before anything is removed.
#
#   cmake [-DPREFIX=DIR] -P cmake/Uninstall.cmake
if(DEFINED MANIFEST)
  message(FATAL_ERROR "MANIFEST is not read: the build tree's manifest lists what was last "
    "installed from the build, a package's files included. Give the prefix instead: -DPREFIX=DIR")
endif()
if(NOT DEFINED PREFIX OR PREFIX STREQUAL "")
  set(PREFIX /usr/local)
endif()
get_filename_component(prefix "${PREFIX}" ABSOLUTE)
if(prefix STREQUAL "/")
  message(FATAL_ERROR "The prefix / is refused: give the folder Lumetra was installed into")
endif()
set(manifest_entry share/com.tesmer.lumetra/install-manifest.txt)
set(manifest "${prefix}/${manifest_entry}")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing to uninstall: ${manifest} does not exist (Lumetra was not "
    "installed into ${prefix} with cmake --install)")
endif()
file(STRINGS "${manifest}" entries)

# Every entry first: a path under the prefix, whose folder is inside the
# prefix however links lead.
file(REAL_PATH "${prefix}" real_prefix)
set(files)
set(made)
foreach(entry IN LISTS entries)
  if(entry STREQUAL "")
    continue()
  endif()
  if(IS_ABSOLUTE "${entry}" OR entry MATCHES "(^|/)\\.\\.?(/|$)" OR entry MATCHES "\\\\")
    message(FATAL_ERROR "${manifest} names ${entry}, which is not a path inside ${prefix}: "
      "nothing was removed")
  endif()
  # A folder the install made, itself inside the prefix however links lead.
  if(entry MATCHES "^(.+)/$")
    set(file "${prefix}/${CMAKE_MATCH_1}")
    list(APPEND made "${file}")
    set(folder "${file}")
  else()
    set(file "${prefix}/${entry}")
    list(APPEND files "${file}")
    get_filename_component(folder "${file}" DIRECTORY)
  endif()
  if(EXISTS "${folder}")
    file(REAL_PATH "${folder}" real_folder)
    string(FIND "${real_folder}/" "${real_prefix}/" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "${manifest} names ${entry}, whose folder leads outside ${prefix} "
        "(to ${real_folder}): nothing was removed")
    endif()
  endif()
endforeach()

get_filename_component(folders "${manifest}" DIRECTORY)
list(APPEND folders ${made})
foreach(file IN LISTS files)
  if(file STREQUAL manifest)
    continue()
  endif()
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    if(IS_DIRECTORY "${file}" AND NOT IS_SYMLINK "${file}")
      continue()
    endif()
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
# The list goes last, so that a run cut short can be run again.
message(STATUS "Removing ${manifest}")
file(REMOVE "${manifest}")

set(shared "${prefix}" "${prefix}/bin" "${prefix}/lib" "${prefix}/share" "${prefix}/share/applications"
  "${prefix}/share/doc" "${prefix}/share/icons")

# Deepest first, so a parent is tried after its children.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
string(LENGTH "${prefix}/" prefix_length)
foreach(folder IN LISTS folders)
  while(NOT folder IN_LIST shared OR folder IN_LIST made)
    string(SUBSTRING "${folder}" 0 ${prefix_length} head)
    if(NOT head STREQUAL "${prefix}/" OR IS_SYMLINK "${folder}" OR NOT IS_DIRECTORY "${folder}")
      break()
    endif()
    file(GLOB entries LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(entries)
      break()
    endif()
    message(STATUS "Removing empty folder ${folder}")
    file(REMOVE_RECURSE "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
