# Install rules for the programs and shared libraries, and the Debian package (cpack in a build
# folder). Tests and benchmarks are never installed.

get_property(monvista_programs GLOBAL PROPERTY MONVISTA_PROGRAMS)
get_property(monvista_libraries GLOBAL PROPERTY MONVISTA_SHARED_LIBRARIES)

# Found through the run path alone, never LD_LIBRARY_PATH: the programs look in the private
# folder, the libraries there beside themselves.
set_target_properties(${monvista_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/../${MONVISTA_INSTALL_LIBDIR}")
set_target_properties(${monvista_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${monvista_programs} RUNTIME DESTINATION bin)
install(TARGETS ${monvista_libraries} LIBRARY DESTINATION ${MONVISTA_INSTALL_LIBDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME monvista)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Monvista")
set(CPACK_PACKAGE_CONTACT "${MONVISTA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Call-centre supervisor monitors on a simulated call centre")
set(CPACK_PACKAGE_DESCRIPTION "The seat-map monitor plug-in and the CTI monitor add-in, with their\n\
host programs monvista-host and monvista-cti-host, the simulated call\n\
centre they run on, and monvista-centre, which serves that centre to\n\
many desktops.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The Qt libraries the binaries link come from dpkg-shlibdeps, called when cpack starts
# (cmake/PackageDepends.cmake): CPack's own call of it would also make the package call ldconfig
# on installation and removal for any library below /usr/lib, which ours, private and found
# through the run path, never need. The database drivers are plug-ins Qt loads by name, the fonts
# are for the texts, the translations for the toolkit's own Chinese texts (buttons, file dialog).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, fonts-wqy-microhei, qt6-translations-l10n, openssl, libsodium23")
set(monvista_binaries)
foreach(target IN LISTS monvista_programs monvista_libraries)
  list(APPEND monvista_binaries "$<TARGET_FILE:${target}>")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake CONTENT
"set(MONVISTA_BINARIES \"${monvista_binaries}\")
set(MONVISTA_PRIVATE_LIBRARY_DIR \"${CMAKE_BINARY_DIR}/bin\")
set(MONVISTA_SHLIBDEPS_DIR \"${CMAKE_BINARY_DIR}/packaging/shlibdeps\")
include(\"${PROJECT_SOURCE_DIR}/cmake/PackageDepends.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)
include(CPack)
