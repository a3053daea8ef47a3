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
set(CPACK_PACKAGE_CONTACT "Monvista developers <monvista@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Call-centre supervisor monitors on a simulated call centre")
set(CPACK_PACKAGE_DESCRIPTION "The seat-map monitor plug-in and the CTI monitor add-in, with their\n\
host programs monvista-host and monvista-cti-host and the simulated call\ncentre they run on.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/monvista")
# The Qt libraries the binaries link come from dpkg-shlibdeps (it is told about the private
# folder); the database drivers are plug-ins Qt loads by name, and the fonts are for the texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, fonts-wqy-microhei, libsodium23")
include(CPack)
