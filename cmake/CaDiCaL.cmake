# CaDiCaL, the SAT solver velmora-check hands its hardest puzzles to
# (src/solver/SatSolver.cpp): version 1.5.3 by Armin Biere and others, MIT
# licence (https://github.com/arminbiere/cadical).
#
# Linux: Debian's libcadical-dev (1.5.3), found where apt installs it.
#
# Windows (the MinGW-w64 cross build): Debian builds no Windows library, so
# the upstream source of the same Debian source package,
# cadical_1.5.3.orig.tar.gz from deb.debian.org, is downloaded into the
# build folder at configure time, checked against the SHA-256 sum that
# Debian's cadical_1.5.3-2.dsc gives for it, and built here as a static
# library. Nothing of it is kept in the repository. The library already
# supports MinGW (it leaves getrusage and signals out under _WIN32); two
# macros do what its configure script would do: NUNLOCKED, because MinGW
# has no putc_unlocked/getc_unlocked (its configure switches them off
# wherever they do not work), and NBUILD, which leaves out the build
# information that configure would write. Debian's one patch (LDFLAGS in
# configure) does not touch the library. VELMORA_CADICAL_URL may name
# another copy of the same file (a file:// URL for a build without network).
#
# velmora_find_cadical(RESULT) sets RESULT to a target to link (velmora::cadical),
# or to the empty string when there is none.

set(VELMORA_CADICAL_URL "http://deb.debian.org/debian/pool/main/c/cadical/cadical_1.5.3.orig.tar.gz"
    CACHE STRING "Where the Windows build downloads CaDiCaL's source (cadical_1.5.3.orig.tar.gz)")
set(VELMORA_CADICAL_SHA256 0ff521ed36d57478a8dbc610e0d27536c9d3a2154d859152f33f8733a6dca31e)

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

# The source tree of Debian's cadical_1.5.3.orig.tar.gz in the build folder,
# downloaded and unpacked once; the empty string (and a warning saying why)
# when it cannot be had.
function(velmora_fetch_cadical_source result)
  set(folder "${PROJECT_BINARY_DIR}/cadical")
  set(source "${folder}/cadical-rel-1.5.3")
  set(${result} "" PARENT_SCOPE)
  if(NOT EXISTS "${source}/src/cadical.hpp")
    set(archive "${folder}/cadical_1.5.3.orig.tar.gz")
    file(DOWNLOAD "${VELMORA_CADICAL_URL}" "${archive}" STATUS status)
    list(GET status 0 code)
    if(NOT code EQUAL 0)
      list(GET status 1 why)
      message(WARNING "CaDiCaL's source could not be downloaded from ${VELMORA_CADICAL_URL}: ${why}")
      file(REMOVE "${archive}")
      return()
    endif()
    file(SHA256 "${archive}" sum)
    if(NOT sum STREQUAL VELMORA_CADICAL_SHA256)
      message(WARNING "${archive} is not Debian's cadical_1.5.3.orig.tar.gz (SHA-256 ${sum}, not "
                      "${VELMORA_CADICAL_SHA256})")
      file(REMOVE "${archive}")
      return()
    endif()
    file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${folder}")
  endif()
  set(${result} "${source}" PARENT_SCOPE)
endfunction()

# The library built from that source: every file of src/ except the two
# programs' mains (cadical.cpp, mobical.cpp).
function(velmora_build_cadical result)
  velmora_fetch_cadical_source(source)
  if(source STREQUAL "")
    set(${result} "" PARENT_SCOPE)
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

function(velmora_find_cadical result)
  velmora_find_installed_cadical(found)
  if(found STREQUAL "" AND WIN32)
    velmora_build_cadical(found)
  endif()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()
