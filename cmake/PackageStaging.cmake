# Run by cpack on its staging folder before it packs it: the package leaves
# out the install manifest, since the package manager keeps its own list, and
# depends on the libraries dpkg-shlibdeps finds its programs and modules use.
set(staged "${CPACK_TEMPORARY_DIRECTORY}")
file(REMOVE "${staged}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_LUMETRA_MANIFEST}")

file(GLOB_RECURSE files LIST_DIRECTORIES false "${staged}/*")
set(binaries)
foreach(file IN LISTS files)
  if(NOT IS_SYMLINK "${file}")
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND binaries "${file}")
    endif()
  endif()
endforeach()
# dpkg-shlibdeps wants to run in a source package: an empty one, beside.
set(scratch "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(REMOVE_RECURSE "${scratch}")
file(WRITE "${scratch}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps --ignore-missing-info -O ${binaries}
  WORKING_DIRECTORY "${scratch}" RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE why
  OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${scratch}")
if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of ${binaries} (${status}): ${why}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
