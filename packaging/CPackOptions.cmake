# Read by cpack for each kind of package it makes.
#
# The .deb is staged with DESTDIR and its own prefix, /usr, in place of the
# build's, so that the install places the settings file in /etc as on the
# system (packaging/InstallSettings.cmake). The .tar.gz keeps cpack's way:
# its tree is the prefix, with the settings file in its own etc folder.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX "${CPACK_DEBIAN_PACKAGING_INSTALL_PREFIX}")
endif()
