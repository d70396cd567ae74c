# Read by cpack as it starts. The package's maintainer is ZT3_PACKAGE_MAINTAINER as
# configured, else the packager as Debian's own tools know them (DEBFULLNAME and DEBEMAIL,
# or DEBEMAIL alone as "Name <address>"). Nobody is named on the packager's behalf.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  if("$ENV{DEBEMAIL}" MATCHES "<.+@.+>")
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "$ENV{DEBEMAIL}")
  elseif(NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND "$ENV{DEBEMAIL}" MATCHES ".+@.+")
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    message(FATAL_ERROR "A Debian package names who made it: configure with "
      "-DZT3_PACKAGE_MAINTAINER=\"Your Name <you@example.org>\", or run cpack with "
      "DEBFULLNAME and DEBEMAIL set.")
  endif()
endif()
