# A failed run in a program that handed no ending in (FailRun, src/core):
# the report on standard error after "velmora: ", an error number as
# "エラー (N)", and exit status 3. Run as a test (tests/CMakeLists.txt):
#
#   cmake -DPROGRAM=<velmora_standalone_solver> -P tests/solver/StandaloneSolverEnding.cmake

# Runs PROGRAM with `mode` and expects status 3 and exactly `report` on
# standard error.
function(expect_ending mode report)
  execute_process(COMMAND "${PROGRAM}" "${mode}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 3)
    message(FATAL_ERROR "${mode}: exit status ${status}, not 3 (standard error: ${err})")
  endif()
  if(NOT err STREQUAL "velmora: ${report}\n")
    message(FATAL_ERROR "${mode}: standard error is \"${err}\", not \"velmora: ${report}\"")
  endif()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "${mode}: standard output is \"${out}\", not empty")
  endif()
endfunction()

expect_ending(--overflow "整数の桁あふれ (integer overflow)")
expect_ending(--system-error "a report: a file: エラー (2)")
