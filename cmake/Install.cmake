# Installation and packages.
#
# POSIX: the program in bin; a desktop entry and an icon, so that a BMP can
# be dropped onto velmora in the desktop's menus and file managers; and in
# share/doc/velmora the read-me, the license and the example settings file.
# `cpack` makes a .deb for Debian and Ubuntu (installed under /usr, its
# library dependencies worked out by dpkg-shlibdeps) and a .tar.gz of the
# same tree.
#
# Windows: one flat folder, which `cpack` makes into a ZIP: velmora.exe, with
# velmora.ini beside it, a short read-me and the license (and CaDiCaL's,
# when velmora-check.exe holds it).
#
# velmora reads velmora.ini from the folder that holds the program. The
# example file sets every key to its default, so with it the page is the
# same as without it, and a user changes a value in place rather than first
# removing a comment mark. On Windows it is shipped as velmora.ini, ready to
# edit beside velmora.exe. On POSIX it goes to the documentation as
# velmora.ini.example: a settings file does not belong in a bin folder that
# holds every program of the system, a package update would overwrite the
# user's changes there, and it has no effect until copied, so nothing
# changes for a user who never looks at it.

include(GNUInstallDirs)

# The example is kept in UTF-8 (packaging/velmora.ini.in) and written in code
# page 932 with CR LF line ends at build time, the form the program reads.
find_program(VELMORA_ICONV iconv REQUIRED)
set(VELMORA_EXAMPLE_SETTINGS ${PROJECT_BINARY_DIR}/packaging/velmora.ini.example)
add_custom_command(
  OUTPUT ${VELMORA_EXAMPLE_SETTINGS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${CMAKE_COMMAND} -DICONV=${VELMORA_ICONV} -DINPUT=${PROJECT_SOURCE_DIR}/packaging/velmora.ini.in
          -DOUTPUT=${VELMORA_EXAMPLE_SETTINGS} -P ${PROJECT_SOURCE_DIR}/packaging/ToCodePage932.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/velmora.ini.in ${PROJECT_SOURCE_DIR}/packaging/ToCodePage932.cmake
  COMMENT "Writing the example settings file in code page 932"
  VERBATIM)
add_custom_target(velmora_example_settings ALL DEPENDS ${VELMORA_EXAMPLE_SETTINGS})

# Debian wants the package's history as changelog.gz beside the copyright
# file, compressed without a name or time stamp so that builds are
# reproducible; both go into every POSIX install, so the .deb holds exactly
# the install's files.
if(NOT WIN32)
  find_program(VELMORA_GZIP gzip REQUIRED)
  set(VELMORA_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(
    OUTPUT ${VELMORA_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND ${VELMORA_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${VELMORA_CHANGELOG}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(velmora_changelog ALL DEPENDS ${VELMORA_CHANGELOG})
endif()

if(WIN32)
  install(TARGETS velmora RUNTIME DESTINATION .)
  install(TARGETS velmora-check RUNTIME DESTINATION .)
  install(FILES ${VELMORA_EXAMPLE_SETTINGS} DESTINATION . RENAME velmora.ini)
  # UTF-8 with a byte-order mark and CR LF: Notepad shows it right on every
  # Windows, whatever the system's code page (a code page 932 file would be
  # unreadable outside Japan, and half of it is for readers outside Japan).
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/README-windows.txt DESTINATION . RENAME README.txt)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  # velmora-check.exe holds CaDiCaL, built from its source: its licence
  # goes with it.
  if(TARGET velmora_cadical AND VELMORA_CADICAL_LICENSE)
    install(FILES ${VELMORA_CADICAL_LICENSE} DESTINATION . RENAME LICENSE-CaDiCaL.txt)
  endif()
else()
  install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS velmora-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${VELMORA_EXAMPLE_SETTINGS} ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
                ${PROJECT_SOURCE_DIR}/packaging/copyright ${VELMORA_CHANGELOG}
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The README's pictures, where its links look for them.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/images/puzzle.png ${PROJECT_SOURCE_DIR}/docs/images/cat.png
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/images)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/velmora.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 32 48 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/velmora-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME velmora.png)
  endforeach()
endif()

set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The velmora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turns a BMP picture into a nonogram (picture-logic puzzle) page")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# One top folder in the archive, so unpacking never scatters files.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

# The Debian package: velmora_VERSION_ARCH.deb, installed under /usr as a
# distribution's packages are, whatever prefix the build was configured
# with. Its dependencies are the shared libraries the programs link to
# (dpkg-shlibdeps finds them); the dialog programs are recommended, since
# velmora started from the desktop shows its messages through one of them.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The velmora developers <velmora@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity | kdialog")
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the text below it.
set(CPACK_PACKAGE_DESCRIPTION "velmora writes one HTML page beside a BMP picture: the blank puzzle with
the lengths of the runs of filled cells of every row and column, then the
solution. velmora-check tells whether a picture makes a fair puzzle, one
with exactly one solution.")
set(CPACK_DEBIAN_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")
include(CPack)
