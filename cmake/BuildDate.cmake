# LUMETRA_BUILD_DATE: the date of the last commit (or SOURCE_DATE_EPOCH), not
# the time of configuring, so configuring again does not rewrite BuildInfo.h
# and rebuild everything that includes it.
set(_lumetra_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT _lumetra_epoch)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE _lumetra_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT _lumetra_epoch MATCHES "^[0-9]+$")
  # Outside a repository: the time this build tree was first configured.
  if(NOT LUMETRA_FIRST_CONFIGURE_TIME)
    string(TIMESTAMP _lumetra_now "%s" UTC)
    set(LUMETRA_FIRST_CONFIGURE_TIME ${_lumetra_now} CACHE INTERNAL "")
  endif()
  set(_lumetra_epoch ${LUMETRA_FIRST_CONFIGURE_TIME})
endif()
# string(TIMESTAMP) formats SOURCE_DATE_EPOCH instead of the current time.
set(_lumetra_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${_lumetra_epoch})
string(TIMESTAMP LUMETRA_BUILD_DATE "%Y-%m-%dT%H:%M:%SZ" UTC)
# The same, as a Debian changelog dates its entries.
string(TIMESTAMP LUMETRA_BUILD_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${_lumetra_saved_epoch}")
