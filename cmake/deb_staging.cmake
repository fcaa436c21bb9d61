# Run by CPack on the staged files before it builds the Debian package: man
# pages are installed compressed there, as Debian's policy asks, and the
# package's history joins them as changelog.Debian.gz.
set(doc "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/tambrilo")
if(NOT IS_DIRECTORY "${doc}")
  message(FATAL_ERROR "no ${doc} among the staged files")
endif()
configure_file("${CPACK_TAMBRILO_CHANGELOG}" "${doc}/changelog.Debian" COPYONLY)
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man1/*.1")
foreach(file ${pages} "${doc}/changelog.Debian")
  execute_process(COMMAND gzip -9n -f "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${file}")
  endif()
endforeach()
