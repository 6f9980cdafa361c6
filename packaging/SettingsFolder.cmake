# Where an install under a given prefix keeps velmora's settings file, by the
# rule GNUInstallDirs gives for the system configuration folder: /etc for
# the prefixes / and /usr, /etc/opt/... for one under /opt, and the prefix's
# own etc folder for any other (/usr/local/etc, ~/.local/etc, or the top
# folder of an unpacked archive). A CMAKE_INSTALL_SYSCONFDIR given as an
# absolute path wins. Read both when configuring (for the Debian package's
# list of configuration files) and when installing, when the prefix is known
# for certain: `cmake --install --prefix` and cpack choose it only then.
#   velmora_settings_folder(PREFIX SYSCONFDIR OUT): OUT is the folder that
#   holds velmora.ini.
function(velmora_settings_folder prefix sysconfdir out)
  string(REGEX REPLACE "/+$" "" prefix "${prefix}")
  if(IS_ABSOLUTE "${sysconfdir}")
    set(folder "${sysconfdir}")
  elseif(prefix STREQUAL "" OR prefix STREQUAL "/usr")
    set(folder "/${sysconfdir}")
  elseif(prefix MATCHES "^/opt/")
    set(folder "/${sysconfdir}${prefix}")
  else()
    set(folder "${prefix}/${sysconfdir}")
  endif()
  set(${out} "${folder}/velmora" PARENT_SCOPE)
endfunction()
