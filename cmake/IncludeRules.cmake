# Checks the include lines that keep the program's layers apart. Run as a
# test (tests/CMakeLists.txt): cmake -DVELMORA_SOURCE_DIR=<repository> -P
# cmake/IncludeRules.cmake. Rules:
#
#   src/core includes only src/core: the platform sides and the stages call
#     it, never the other way round.
#   The BMP decoder's own headers (those of src/image/bmp but DecodeBmp.h)
#     are included only by the decoder, its tests and its fuzz target.
#   A platform side's own headers (src/platform/posix, src/platform/win32,
#     src/platform/wasm) are included only by that side, tests and fuzz
#     targets; the rest of src goes through the seam in src/platform. The
#     WebAssembly side is built on the POSIX side's files and may include
#     its headers too.
#
# Tests and fuzz targets may reach inside, so tests/ and fuzz/ are not read.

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
