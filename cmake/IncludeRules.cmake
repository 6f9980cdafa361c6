# Checks the include lines that keep the program's layers apart. Run as a
# test (tests/CMakeLists.txt): cmake -DVELMORA_SOURCE_DIR=<repository> -P
# cmake/IncludeRules.cmake. Rules:
#
#   src/core includes only src/core: the platform sides and the stages call
#     it, never the other way round.
#   src/solver includes only src/solver, src/core and, of the stages, the
#     grid records puzzle/Grids.h, a header alone that itself includes only
#     src/core: so the solver library links core and nothing else
#     (tests/solver/StandaloneSolver.cpp). src/repair includes only
#     src/repair, the solver, src/core and puzzle/Grids.h, and links only
#     them.
#   src/platform/ReplaceFile.h, the primitives of replacing a file, is the
#     platform's own: included only by src/platform, tests and fuzz targets.
#   The BMP decoder's own headers (those of src/image/bmp but DecodeBmp.h)
#     are included only by the decoder, its tests and its fuzz target.
#   A platform side's own headers (src/platform/posix, src/platform/win32,
#     src/platform/wasm) are included only by that side, tests and fuzz
#     targets; the rest of src goes through the seam in src/platform. The
#     WebAssembly side is built on the POSIX side's files and may include
#     its headers too.
#
# Tests and fuzz targets may reach inside, so tests/ and fuzz/ are not read.
# tests/cmake/IncludeRulesTest.cmake breaks each rule in a copy of src and
# checks that this script says so.

set(broken "")

# The project headers that `file` includes ("folder/Name.h"), in `result`.
function(read_includes file result)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(paths "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" path "${line}")
    list(APPEND paths "${path}")
  endforeach()
  set(${result} "${paths}" PARENT_SCOPE)
endfunction()

function(report relative path why)
  set(broken "${broken}\n  ${relative} includes ${path}: ${why}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${VELMORA_SOURCE_DIR}"
     "${VELMORA_SOURCE_DIR}/src/*.h" "${VELMORA_SOURCE_DIR}/src/*.cpp"
     "${VELMORA_SOURCE_DIR}/bench/*.h" "${VELMORA_SOURCE_DIR}/bench/*.cpp")
foreach(relative IN LISTS sources)
  read_includes("${VELMORA_SOURCE_DIR}/${relative}" paths)
  foreach(path IN LISTS paths)
    if(relative MATCHES "^src/core/" AND NOT path MATCHES "^core/")
      report("${relative}" "${path}" "src/core includes only src/core")
    endif()
    if(relative MATCHES "^src/solver/" AND NOT path MATCHES "^(solver|core)/" AND NOT path STREQUAL "puzzle/Grids.h")
      report("${relative}" "${path}" "src/solver includes only src/solver, src/core and puzzle/Grids.h")
    endif()
    if(relative MATCHES "^src/repair/" AND NOT path MATCHES "^(repair|solver|core)/"
       AND NOT path STREQUAL "puzzle/Grids.h")
      report("${relative}" "${path}" "src/repair includes only src/repair, src/solver, src/core and puzzle/Grids.h")
    endif()
    if(relative STREQUAL "src/puzzle/Grids.h" AND NOT path MATCHES "^core/")
      report("${relative}" "${path}" "puzzle/Grids.h, which the solver includes, includes only src/core")
    endif()
    if(path STREQUAL "platform/ReplaceFile.h" AND NOT relative MATCHES "^src/platform/")
      report("${relative}" "${path}" "the platform's own header, outside src/platform")
    endif()
    if(path MATCHES "^image/bmp/" AND NOT path STREQUAL "image/bmp/DecodeBmp.h" AND NOT relative MATCHES "^src/image/bmp/")
      report("${relative}" "${path}" "outside the decoder, only image/bmp/DecodeBmp.h")
    endif()
    if(path MATCHES "^platform/(posix|win32|wasm)/")
      string(REGEX REPLACE "^(platform/[a-z0-9]+)/.*$" "src/\\1/" side "${path}")
      string(FIND "${relative}" "${side}" at)
      if(path MATCHES "^platform/posix/" AND relative MATCHES "^src/platform/wasm/")
        set(at 0)
      endif()
      if(NOT at EQUAL 0)
        report("${relative}" "${path}" "a platform side's own header, outside that side")
      endif()
    endif()
  endforeach()
endforeach()

if(NOT broken STREQUAL "")
  message(FATAL_ERROR "Include lines that cross the program's layers:${broken}")
endif()
