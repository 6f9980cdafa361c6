# Checks that cmake/IncludeRules.cmake catches what it is there to catch: in
# a copy of the repository's src and bench, each rule is broken by one
# include line added to one file, and the rules must then fail and name that
# file and line; the untouched copy must pass. Run as a test
# (tests/CMakeLists.txt):
#
#   cmake -DVELMORA_SOURCE_DIR=<repository> -DWORK_DIR=<scratch folder> -P tests/cmake/IncludeRulesTest.cmake

set(rules "${VELMORA_SOURCE_DIR}/cmake/IncludeRules.cmake")
set(copy "${WORK_DIR}/tree")

# Runs the rules over the copy: the exit status in `status`, what they
# said in `said`.
function(run_rules status said)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DVELMORA_SOURCE_DIR=${copy} -P "${rules}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${status} "${result}" PARENT_SCOPE)
  set(${said} "${out}${err}" PARENT_SCOPE)
endfunction()

# A fresh copy of the folders the rules read.
function(make_copy)
  file(REMOVE_RECURSE "${copy}")
  file(MAKE_DIRECTORY "${copy}")
  file(COPY "${VELMORA_SOURCE_DIR}/src" "${VELMORA_SOURCE_DIR}/bench" DESTINATION "${copy}")
endfunction()

# Adds `#include "<path>"` to the copy of `relative` and expects the rules to
# refuse exactly that line; then puts the copy back as it was.
function(expect_refused relative path)
  if(NOT EXISTS "${copy}/${relative}")
    message(FATAL_ERROR "No file ${relative} in the copy to break a rule with.")
  endif()
  file(READ "${copy}/${relative}" original)
  file(APPEND "${copy}/${relative}" "\n#include \"${path}\"\n")
  run_rules(status said)
  file(WRITE "${copy}/${relative}" "${original}")
  if(status EQUAL 0)
    message(FATAL_ERROR "The rules let ${relative} include ${path}.")
  endif()
  string(FIND "${said}" "${relative} includes ${path}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The rules failed without naming ${relative} and ${path}:\n${said}")
  endif()
endfunction()

make_copy()
run_rules(status said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The rules refuse the repository's own sources:\n${said}")
endif()

# Any source of the solver and of the repair (their files change as they
# are split up), the first of each by name.
file(GLOB solver_sources RELATIVE "${copy}" "${copy}/src/solver/*.cpp")
file(GLOB solver_headers RELATIVE "${copy}" "${copy}/src/solver/*.h")
file(GLOB repair_sources RELATIVE "${copy}" "${copy}/src/repair/*.cpp")
list(SORT solver_sources)
list(SORT solver_headers)
list(SORT repair_sources)
list(GET solver_sources 0 solver_source)
list(GET solver_headers 0 solver_header)
list(GET repair_sources 0 repair_source)

expect_refused(src/core/FailRun.cpp platform/Platform.h)
expect_refused("${solver_source}" platform/Platform.h)
expect_refused("${solver_source}" check/CheckReport.h)
expect_refused("${solver_header}" puzzle/ThresholdCells.h)
expect_refused(src/puzzle/Grids.h settings/PageSettings.h)
expect_refused("${repair_source}" platform/Platform.h)
expect_refused(src/page/WritePuzzlePage.cpp platform/ReplaceFile.h)
expect_refused(src/app/Main.cpp platform/posix/FilesPosix.h)
expect_refused(src/page/WritePuzzlePage.cpp image/bmp/BmpLayout.h)

# The grid records stay open to the solver.
file(APPEND "${copy}/${solver_source}" "\n#include \"puzzle/Grids.h\"\n#include \"core/Checked.h\"\n")
run_rules(status said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The rules refuse the solver the grid records and core:\n${said}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
