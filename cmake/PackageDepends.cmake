# Read by cpack as it starts (CPACK_PROJECT_CONFIG_FILE): adds to the Debian package's Depends the
# packages whose libraries the programs and libraries link, as dpkg-shlibdeps names them.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(MONVISTA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT MONVISTA_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps (package dpkg-dev) is needed to make the Debian package")
endif()
# dpkg-shlibdeps wants a source package's control file where it runs.
file(MAKE_DIRECTORY ${MONVISTA_SHLIBDEPS_DIR}/debian)
file(TOUCH ${MONVISTA_SHLIBDEPS_DIR}/debian/control)
execute_process(
  COMMAND ${MONVISTA_DPKG_SHLIBDEPS} -O -l${MONVISTA_PRIVATE_LIBRARY_DIR} ${MONVISTA_BINARIES}
  WORKING_DIRECTORY ${MONVISTA_SHLIBDEPS_DIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE complaint)
if(NOT status EQUAL 0 OR NOT found MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps failed (${status}): ${complaint}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
