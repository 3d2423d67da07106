# Where the systemd units go. TARNVALE_SYSTEMD_UNIT_DIR, when given, decides.
# Else systemd's own pkg-config file does (systemdsystemunitdir: Debian 12's
# /lib/systemd/system, Debian 13's and Fedora's /usr/lib/systemd/system), read
# with this install's prefix put in for its own, so that a /usr/local install
# stays under /usr/local. A file whose answer ignores the prefix (Debian 12's)
# is taken only for the prefix it was written for; otherwise, and without the
# file, the units go to lib/systemd/system under the prefix.
set(TARNVALE_SYSTEMD_UNIT_DIR "" CACHE PATH
    "Where the systemd units are installed (empty: from systemd's pkg-config file, else PREFIX/lib/systemd/system)")

function(tarnvale_systemd_unit_dir result)
  if(TARNVALE_SYSTEMD_UNIT_DIR)
    set(${result} "${TARNVALE_SYSTEMD_UNIT_DIR}" PARENT_SCOPE)
    return()
  endif()
  set(chosen "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_EXECUTABLE)
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=prefix systemd
                    OUTPUT_VARIABLE systemd_prefix OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE prefix_failed ERROR_QUIET)
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --define-variable=prefix=${CMAKE_INSTALL_PREFIX}
                            --variable=systemdsystemunitdir systemd
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE found_failed ERROR_QUIET)
    if(NOT prefix_failed AND NOT found_failed AND IS_ABSOLUTE "${found}")
      cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${found}" NORMALIZE under_prefix)
      if(under_prefix OR systemd_prefix STREQUAL CMAKE_INSTALL_PREFIX)
        set(chosen "${found}")
      endif()
    endif()
  endif()
  set(${result} "${chosen}" PARENT_SCOPE)
endfunction()

tarnvale_systemd_unit_dir(TARNVALE_UNIT_DIRECTORY)
# For the install checks: where this configuration puts them.
set(TARNVALE_UNIT_DIRECTORY "${TARNVALE_UNIT_DIRECTORY}" CACHE INTERNAL "")
