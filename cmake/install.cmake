# What `cmake --install` puts under the prefix, and the Debian package built
# from the same rules (scripts/package.sh).

include(GNUInstallDirs)

if(TARGET tambrilo AND TARGET pgp)
  install(TARGETS tambrilo pgp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The man pages carry the one version number of the project.
foreach(page tambrilo.1 pgp.1)
  configure_file(docs/${page}.in ${CMAKE_BINARY_DIR}/generated/man/${page} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/generated/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# The README with the pictures it shows.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tambrilo)
install(DIRECTORY docs/images DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tambrilo/docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tambrilo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tambrilo team <tambrilo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen menu shell for PGP 2.x-style command lines")
set(CPACK_PACKAGE_DESCRIPTION
    "Tambrilo is a text-mode menu shell in the terminal that encrypts, signs, decrypts and manages keys through a PGP 2.x-style pgp command. Its own pgp carries PGP 2.x command lines out with GnuPG.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (ncursesw, libstdc++, libc) come from
# dpkg-shlibdeps; gnupg is run, not linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gnupg")
# Both packages install /usr/bin/pgp.
set(CPACK_DEBIAN_PACKAGE_CONFLICTS "pgpgpg")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_staging.cmake)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/build/package)
include(CPack)
