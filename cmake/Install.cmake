# Installation and packages.
#
# POSIX, under the prefix (/usr for the Debian package, /usr/local by
# default):
#   libexec/velmora/velmora           the program
#   libexec/velmora/velmora.ini       -> the settings file, below
#   bin/velmora, bin/velmora-desktop  -> ../libexec/velmora/velmora
#   bin/velmora-check                 the fair-puzzle checker
#   etc/velmora/velmora.ini           the settings file (/etc/velmora for
#                                     the prefix /usr)
#   share/man/man1/                   velmora.1.gz, velmora-check.1.gz and
#                                     velmora-desktop.1.gz (-> velmora.1.gz)
#   share/applications, share/icons   the desktop entry and its icon
#   share/doc/velmora/                the read-me, the license, the example
#                                     settings file, copyright, changelog.gz
# `cpack` makes a .deb for Debian and Ubuntu (installed under /usr, its
# library dependencies worked out by dpkg-shlibdeps, /etc/velmora/velmora.ini
# a configuration file) and a .tar.gz of the same tree under one top folder.
#
# Windows: one flat folder, which `cpack` makes into a ZIP: velmora.exe, with
# velmora.ini beside it, a short read-me and the license (and CaDiCaL's,
# when velmora-check.exe holds it).
#
# velmora reads velmora.ini from the folder that holds the program, found
# through the kernel with links resolved. On POSIX the program therefore
# lives in a folder of its own, libexec/velmora (bin is shared by every
# program of the system, and holds links to it), where velmora.ini is a link
# to the settings file in the system's configuration folder: where an
# administrator looks for one, and where a package manager keeps a user's
# changes over an upgrade. The settings file installed is the example: it
# sets every key to its default, so with it the page is the same as without
# it, and a user changes a value in place rather than first removing a
# comment mark. The same file stays in the documentation as
# velmora.ini.example, to go back to.
#
# velmora-desktop, the program's second name, is what the desktop entry
# starts: under that name velmora shows its messages in dialog boxes as well
# (src/platform/posix/MessagesPosix.cpp), so the entry starts the installed
# program directly, with no wrapper or variable.
#
# The manual pages are written in roff (docs/man) and compressed at build
# time as Debian wants them, with gzip -9n: no name or time stamp, so that
# builds are reproducible.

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
set(VELMORA_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)
if(NOT WIN32)
  find_program(VELMORA_GZIP gzip REQUIRED)
  set(VELMORA_CHANGELOG ${VELMORA_PACKAGING_DIR}/changelog.gz)
  add_custom_command(
    OUTPUT ${VELMORA_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_PACKAGING_DIR}
    COMMAND ${VELMORA_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${VELMORA_CHANGELOG}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(velmora_changelog ALL DEPENDS ${VELMORA_CHANGELOG})

  # The manual pages the same way; velmora-desktop's is a link to
  # velmora's, which tells of both names.
  set(VELMORA_MAN_PAGES)
  foreach(page velmora.1 velmora-check.1)
    add_custom_command(
      OUTPUT ${VELMORA_PACKAGING_DIR}/man/${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_PACKAGING_DIR}/man
      COMMAND ${VELMORA_GZIP} -9nc ${PROJECT_SOURCE_DIR}/docs/man/${page} > ${VELMORA_PACKAGING_DIR}/man/${page}.gz
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}
      COMMENT "Compressing the manual page ${page}"
      VERBATIM)
    list(APPEND VELMORA_MAN_PAGES ${VELMORA_PACKAGING_DIR}/man/${page}.gz)
  endforeach()
  add_custom_target(velmora_man_pages ALL DEPENDS ${VELMORA_MAN_PAGES})
  file(MAKE_DIRECTORY ${VELMORA_PACKAGING_DIR}/man)
  file(CREATE_LINK velmora.1.gz ${VELMORA_PACKAGING_DIR}/man/velmora-desktop.1.gz SYMBOLIC)
  list(APPEND VELMORA_MAN_PAGES ${VELMORA_PACKAGING_DIR}/man/velmora-desktop.1.gz)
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
  set(velmora_program_folder ${CMAKE_INSTALL_LIBEXECDIR}/velmora)
  install(TARGETS velmora RUNTIME DESTINATION ${velmora_program_folder})
  install(TARGETS velmora-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # bin/velmora and bin/velmora-desktop, made in the build folder and
  # installed as the links they are.
  file(RELATIVE_PATH velmora_from_bin /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${velmora_program_folder}/velmora)
  file(MAKE_DIRECTORY ${VELMORA_PACKAGING_DIR}/bin)
  foreach(name velmora velmora-desktop)
    file(CREATE_LINK ${velmora_from_bin} ${VELMORA_PACKAGING_DIR}/bin/${name} SYMBOLIC)
    install(FILES ${VELMORA_PACKAGING_DIR}/bin/${name} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()
  # The settings file and its link beside the program, placed once the
  # prefix is known (packaging/InstallSettings.cmake).
  install(CODE "set(VELMORA_SETTINGS_FILE \"${VELMORA_EXAMPLE_SETTINGS}\")
set(VELMORA_SYSCONFDIR \"${CMAKE_INSTALL_SYSCONFDIR}\")
set(VELMORA_PROGRAM_FOLDER \"${velmora_program_folder}\")
set(VELMORA_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
include(\"${PROJECT_SOURCE_DIR}/packaging/InstallSettings.cmake\")")
  install(FILES ${VELMORA_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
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
# The settings file lies outside /usr, in /etc: the package is staged with
# DESTDIR and the prefix /usr (packaging/CPackOptions.cmake), so that the
# install places it there, and dpkg knows it as a configuration file: an
# upgrade keeps a user's changes, and only a purge removes it.
if(NOT WIN32)
  include(${PROJECT_SOURCE_DIR}/packaging/SettingsFolder.cmake)
  velmora_settings_folder(${CPACK_DEBIAN_PACKAGING_INSTALL_PREFIX} ${CMAKE_INSTALL_SYSCONFDIR} velmora_deb_settings)
  file(WRITE ${VELMORA_PACKAGING_DIR}/deb/conffiles "${velmora_deb_settings}/velmora.ini\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${VELMORA_PACKAGING_DIR}/deb/conffiles)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/CPackOptions.cmake)
endif()
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")
include(CPack)
