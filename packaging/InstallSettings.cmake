# Run by `cmake --install` (and by cpack): installs the settings file in the
# system's configuration folder and links it into the program's folder,
# where velmora reads it (the program finds its folder through the kernel,
# with links resolved, and opens velmora.ini there following the link).
#   /usr/libexec/velmora/velmora.ini -> /etc/velmora/velmora.ini
#   /usr/local/libexec/velmora/velmora.ini -> ../../etc/velmora/velmora.ini
# A link from /usr into /etc is absolute, one within the prefix relative, as
# Debian's policy has it; a relative one keeps an unpacked archive's tree
# movable as a whole.
#
# Set by Install.cmake: VELMORA_SETTINGS_FILE (the file to install),
# VELMORA_SYSCONFDIR, VELMORA_PROGRAM_FOLDER (relative to the prefix), and
# VELMORA_SOURCE_DIR.
#
# An edited settings file is never replaced: installing again, over an
# earlier install, keeps it. The Debian package leaves that to dpkg, which
# knows the file as a configuration file and keeps a user's changes.
include("${VELMORA_SOURCE_DIR}/packaging/SettingsFolder.cmake")
velmora_settings_folder("${CMAKE_INSTALL_PREFIX}" "${VELMORA_SYSCONFDIR}" settings_folder)
set(settings "${settings_folder}/velmora.ini")
set(program_folder "${CMAKE_INSTALL_PREFIX}/${VELMORA_PROGRAM_FOLDER}")

if(EXISTS "$ENV{DESTDIR}${settings}")
  message(STATUS "Keeping: $ENV{DESTDIR}${settings}")
else()
  file(INSTALL "${VELMORA_SETTINGS_FILE}" DESTINATION "${settings_folder}" RENAME velmora.ini
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

# The link: relative when the settings file and the program's folder share
# their top folder (or both lie under the prefix), absolute otherwise.
string(REGEX MATCH "^/[^/]*" settings_top "${settings}")
string(REGEX MATCH "^/[^/]*" program_top "${program_folder}")
string(FIND "${settings}/" "${CMAKE_INSTALL_PREFIX}/" settings_in_prefix)
if(settings_in_prefix EQUAL 0 OR settings_top STREQUAL program_top)
  file(RELATIVE_PATH target "${program_folder}" "${settings}")
else()
  set(target "${settings}")
endif()
set(link "$ENV{DESTDIR}${program_folder}/velmora.ini")
if(EXISTS "${link}" AND NOT IS_SYMLINK "${link}")
  # A settings file of the user's own in the program's folder.
  message(STATUS "Keeping: ${link}")
else()
  message(STATUS "Installing: ${link} -> ${target}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${program_folder}")
  file(REMOVE "${link}")
  file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
