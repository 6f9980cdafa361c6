# Makes a text file for Windows' own tools out of its UTF-8 source:
# code page 932 bytes with CR LF line ends.
#   cmake -DICONV=... -DINPUT=... -DOUTPUT=... -P ToCodePage932.cmake
# The line ends are changed while the text is still UTF-8, so the code page
# 932 bytes (whose second bytes may be 0x5C, the backslash) never pass
# through CMake's strings.
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}.utf8" "${text}")
execute_process(
  COMMAND "${ICONV}" -f UTF-8 -t CP932 "${OUTPUT}.utf8"
  OUTPUT_FILE "${OUTPUT}.partial"
  RESULT_VARIABLE status)
file(REMOVE "${OUTPUT}.utf8")
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.partial")
  message(FATAL_ERROR "iconv could not write ${INPUT} in code page 932 (status ${status})")
endif()
file(RENAME "${OUTPUT}.partial" "${OUTPUT}")
