# Run by cpack after it has staged the installed files: writes the package's changelog,
# whose entry is signed by the maintainer decided only now (PackageMaintainer.cmake).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(ZT3_PACKAGE_MAINTAINER "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
set(ZT3_PACKAGE_VERSION "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(PROJECT_VERSION "${CPACK_PACKAGE_VERSION}")
execute_process(COMMAND date --utc --rfc-email --date "${CPACK_ZT3_RELEASE_DATE}"
  OUTPUT_VARIABLE ZT3_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(documents "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/zt3tool")
file(MAKE_DIRECTORY "${documents}")
configure_file("${CPACK_ZT3_DEBIAN_SOURCE_DIR}/changelog.in" "${CPACK_TOPLEVEL_DIRECTORY}/changelog.Debian" @ONLY)
execute_process(
  COMMAND gzip -9 --no-name --stdout "${CPACK_TOPLEVEL_DIRECTORY}/changelog.Debian"
  OUTPUT_FILE "${documents}/changelog.Debian.gz"
  RESULT_VARIABLE gzipped)
if(NOT gzipped EQUAL 0)
  message(FATAL_ERROR "gzip of changelog.Debian failed: ${gzipped}")
endif()
file(CHMOD "${documents}/changelog.Debian.gz"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
