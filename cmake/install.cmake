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

# The licence, as Debian's machine-readable copyright file: the copyright line
# and the terms come from LICENSE, the terms indented as a field continues
# ("." for an empty line).
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(Permission .*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the terms")
endif()
set(TAMBRILO_COPYRIGHT "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" terms "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " TAMBRILO_LICENCE_TERMS " ${terms}")
configure_file(cmake/debian/copyright.in ${CMAKE_BINARY_DIR}/generated/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tambrilo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tambrilo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# No public address exists yet: the Maintainer field needs one, and the
# reserved top-level domain .invalid says that this one reaches no one.
set(CPACK_PACKAGE_CONTACT "The Tambrilo developers <tambrilo@tambrilo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen menu shell for PGP 2.x-style command lines")
# The extended description, one line of the control file each (at most 80
# columns); an empty line separates paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Tambrilo is a full-screen, text-mode menu shell in the terminal for a"
       "PGP 2.x-style pgp command: its menus and dialogs encrypt, sign, decrypt"
       "and check files and manage keys, build one pgp command line from each"
       "dialog's answers and run it on the plain terminal."
       ""
       "The package holds its own pgp too, which carries PGP 2.6 command lines"
       "out with GnuPG and does no cryptography of its own.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A packaging of an upstream release, revision 1: its history is
# changelog.Debian (cmake/debian/changelog), whose first entry names this
# version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_TAMBRILO_CHANGELOG ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
file(STRINGS ${CPACK_TAMBRILO_CHANGELOG} changelogTop LIMIT_COUNT 1)
if(NOT changelogTop MATCHES "^tambrilo \\(${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: the first entry is not version "
                      "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (ncursesw, libstdc++, libc) come from
# dpkg-shlibdeps; gnupg and sensible-utils (the pager and editor used when
# none is set) are run, not linked. On a GnuPG home the user's agent asks
# for pass phrases through a pinentry on the terminal that pgp runs on.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gnupg, sensible-utils, pinentry-curses | pinentry-tty | pinentry")
# Both packages install /usr/bin/pgp.
set(CPACK_DEBIAN_PACKAGE_CONFLICTS "pgpgpg")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_staging.cmake)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/build/package)
include(CPack)
