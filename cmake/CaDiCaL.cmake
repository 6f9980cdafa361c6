# CaDiCaL, the SAT solver velmora-check hands its hardest puzzles to
# (src/solver/SatSolver.cpp): version 1.5.3 by Armin Biere and others, MIT
# licence (https://github.com/arminbiere/cadical).
#
# Linux: Debian's libcadical-dev (1.5.3), found where apt installs it.
#
# Windows (the MinGW-w64 cross build): Debian builds no Windows library, so
# the library is built here, as a static library, from the upstream source
# of the same Debian source package: cadical_1.5.3.orig.tar.gz, a file the
# build is given, never downloads:
#
#   -DVELMORA_CADICAL_SOURCE=/path/to/cadical_1.5.3.orig.tar.gz
#
# scripts/cadical-source.sh gets it with the package manager (apt-get source
# --download-only cadical=1.5.3-2, which checks it against Debian's signed
# indexes) and prints its path. The tarball is checked against the SHA-256
# sum that Debian's cadical_1.5.3-2.dsc gives for it and unpacked into the
# build folder; the folder it unpacks to may be named instead (it is taken
# as it is). Nothing of it is kept in the repository. The library already
# supports MinGW (it leaves getrusage and signals out under _WIN32); two
# macros do what its configure script would do: NUNLOCKED, because MinGW has
# no putc_unlocked/getc_unlocked (its configure switches them off wherever
# they do not work), and NBUILD, which leaves out the build information that
# configure would write. Debian's one patch (LDFLAGS in configure) does not
# touch the library.
#
# velmora_find_cadical(RESULT WHY) sets RESULT to a target to link
# (velmora::cadical), or to the empty string when there is none, and then
# WHY to what is missing and how to get it. A source named with
# VELMORA_CADICAL_SOURCE that is not the right one stops the configure.

set(VELMORA_CADICAL_SOURCE "" CACHE PATH
    "CaDiCaL's source for the Windows build: cadical_1.5.3.orig.tar.gz (scripts/cadical-source.sh prints its path) or the folder it unpacks to")
set(VELMORA_CADICAL_SHA256 0ff521ed36d57478a8dbc610e0d27536c9d3a2154d859152f33f8733a6dca31e)
string(CONCAT VELMORA_CADICAL_HOW_TO_GET
       "Get it with the package manager: scripts/cadical-source.sh fetches Debian's source package "
       "(apt-get source --download-only cadical=1.5.3-2, with source lines made from this machine's "
       "package sources) and prints the tarball's path; or, where apt has deb-src lines, run "
       "'apt-get source --download-only cadical=1.5.3-2' yourself. Then configure with "
       "-DVELMORA_CADICAL_SOURCE=/path/to/cadical_1.5.3.orig.tar.gz.")

# The installed library (Debian's libcadical-dev), as an imported target.
function(velmora_find_installed_cadical result)
  find_path(CADICAL_INCLUDE_DIR cadical.hpp)
  find_library(CADICAL_LIBRARY NAMES libcadical.a cadical)
  if(NOT CADICAL_INCLUDE_DIR OR NOT CADICAL_LIBRARY)
    set(${result} "" PARENT_SCOPE)
    return()
  endif()
  add_library(velmora::cadical UNKNOWN IMPORTED GLOBAL)
  set_target_properties(velmora::cadical PROPERTIES IMPORTED_LOCATION "${CADICAL_LIBRARY}"
                                                    INTERFACE_INCLUDE_DIRECTORIES "${CADICAL_INCLUDE_DIR}")
  message(STATUS "CaDiCaL: ${CADICAL_LIBRARY}")
  set(${result} velmora::cadical PARENT_SCOPE)
endfunction()

# The source tree VELMORA_CADICAL_SOURCE names: the tarball, checked and
# unpacked into the build folder (once), or a folder as it is. The empty
# string (and WHY) when the option is not set; a wrong file or folder is an
# error.
function(velmora_cadical_source result why)
  set(${result} "" PARENT_SCOPE)
  set(given "${VELMORA_CADICAL_SOURCE}")
  if(given STREQUAL "")
    set(${why} "The Windows build builds CaDiCaL from its source, cadical_1.5.3.orig.tar.gz, and was not given it (-DVELMORA_CADICAL_SOURCE). ${VELMORA_CADICAL_HOW_TO_GET}" PARENT_SCOPE)
    return()
  endif()
  get_filename_component(given "${given}" ABSOLUTE BASE_DIR "${CMAKE_BINARY_DIR}")
  if(IS_DIRECTORY "${given}")
    if(NOT EXISTS "${given}/src/cadical.hpp")
      message(FATAL_ERROR "VELMORA_CADICAL_SOURCE=${given} is a folder without src/cadical.hpp: name "
                          "cadical_1.5.3.orig.tar.gz or the folder it unpacks to. ${VELMORA_CADICAL_HOW_TO_GET}")
    endif()
    set(${result} "${given}" PARENT_SCOPE)
    return()
  endif()
  if(NOT EXISTS "${given}")
    message(FATAL_ERROR "VELMORA_CADICAL_SOURCE=${given}: there is no such file. ${VELMORA_CADICAL_HOW_TO_GET}")
  endif()
  file(SHA256 "${given}" sum)
  if(NOT sum STREQUAL VELMORA_CADICAL_SHA256)
    message(FATAL_ERROR "VELMORA_CADICAL_SOURCE=${given} is not Debian's cadical_1.5.3.orig.tar.gz: its "
                        "SHA-256 sum is ${sum}, not ${VELMORA_CADICAL_SHA256}. ${VELMORA_CADICAL_HOW_TO_GET}")
  endif()
  # A changed file configures again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${given}")
  set(folder "${PROJECT_BINARY_DIR}/cadical")
  set(source "${folder}/cadical-rel-1.5.3")
  if(NOT EXISTS "${source}/src/cadical.hpp")
    file(REMOVE_RECURSE "${folder}")
    file(ARCHIVE_EXTRACT INPUT "${given}" DESTINATION "${folder}")
  endif()
  set(${result} "${source}" PARENT_SCOPE)
endfunction()

# The library built from that source: every file of src/ except the two
# programs' mains (cadical.cpp, mobical.cpp).
function(velmora_build_cadical result why)
  velmora_cadical_source(source reason)
  if(source STREQUAL "")
    set(${result} "" PARENT_SCOPE)
    set(${why} "${reason}" PARENT_SCOPE)
    return()
  endif()
  file(GLOB sources "${source}/src/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/(cadical|mobical)\\.cpp$")
  add_library(velmora_cadical STATIC ${sources})
  target_compile_definitions(velmora_cadical PRIVATE NDEBUG NBUILD NUNLOCKED)
  # Built as its authors build it (-O3, their warnings are theirs to mend).
  target_compile_options(velmora_cadical PRIVATE -O3 -w)
  target_include_directories(velmora_cadical SYSTEM INTERFACE "${source}/src")
  add_library(velmora::cadical ALIAS velmora_cadical)
  message(STATUS "CaDiCaL: built from ${source}")
  set(VELMORA_CADICAL_LICENSE "${source}/LICENSE" CACHE INTERNAL "CaDiCaL's licence, for the Windows ZIP")
  set(${result} velmora::cadical PARENT_SCOPE)
endfunction()

function(velmora_find_cadical result why)
  velmora_find_installed_cadical(found)
  set(reason "")
  if(found STREQUAL "")
    if(WIN32)
      velmora_build_cadical(found reason)
    else()
      set(reason "CaDiCaL was not found (cadical.hpp and libcadical): on Debian install libcadical-dev (scripts/install-packages.sh libcadical-dev).")
    endif()
  endif()
  set(${result} "${found}" PARENT_SCOPE)
  set(${why} "${reason}" PARENT_SCOPE)
endfunction()
