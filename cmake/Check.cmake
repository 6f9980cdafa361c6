# velmora-check: built from src/check and src/solver.
#
# The solver stands alone on the clue numbers; the checker program reads
# pictures with velmora's own stages (LoadBitmapGrid, ThresholdCells) and
# hands their clues to the solver.

file(GLOB VELMORA_SOLVER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/solver/*.cpp)
add_library(velmora_solver STATIC ${VELMORA_SOLVER_SOURCES})
target_include_directories(velmora_solver PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_solver PUBLIC velmora_core velmora_platform)
velmora_set_warnings(velmora_solver)

# The repair of pictures that are not fair (--repair): the choice of cells
# and the repaired picture's bytes, pure; the file is written through the
# platform's replace policy, as pages are.
add_library(velmora_repair STATIC
  ${PROJECT_SOURCE_DIR}/src/repair/RepairCells.cpp
  ${PROJECT_SOURCE_DIR}/src/repair/FairPicture.cpp
)
target_link_libraries(velmora_repair PUBLIC velmora_solver)
velmora_set_warnings(velmora_repair)

# The checker's report and options, apart from its main, so that the tests
# can call them.
add_library(velmora_check_report STATIC
  ${PROJECT_SOURCE_DIR}/src/check/CheckOptions.cpp
  ${PROJECT_SOURCE_DIR}/src/check/CheckReport.cpp
  ${PROJECT_SOURCE_DIR}/src/check/ContainFailure.cpp
  ${PROJECT_SOURCE_DIR}/src/check/NonFile.cpp
  ${PROJECT_SOURCE_DIR}/src/check/PbnXml.cpp
  ${PROJECT_SOURCE_DIR}/src/check/RepairPicture.cpp
)
target_link_libraries(velmora_check_report PUBLIC velmora_solver velmora_repair)
velmora_set_warnings(velmora_check_report)

# A command-line program: on POSIX its arguments are the UTF-8 bytes of
# file names; on Windows a console program (velmora-check.exe) whose wide
# entry point (wmain) turns its UTF-16 arguments into UTF-8, shipped in the
# ZIP beside velmora.exe.
if(WIN32)
  set(velmora_check_entry ${PROJECT_SOURCE_DIR}/src/check/CheckEntryWin32.cpp)
else()
  set(velmora_check_entry ${PROJECT_SOURCE_DIR}/src/check/CheckEntryPosix.cpp)
endif()
add_executable(velmora-check ${PROJECT_SOURCE_DIR}/src/check/CheckRun.cpp ${velmora_check_entry})
target_link_libraries(velmora-check PRIVATE velmora_check_report velmora_solver velmora_platform velmora_core)
velmora_set_warnings(velmora-check)
if(WIN32)
  target_compile_definitions(velmora-check PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
  target_compile_options(velmora-check PRIVATE -municode)
  target_link_options(velmora-check PRIVATE -municode)
  install(TARGETS velmora-check RUNTIME DESTINATION .)
else()
  install(TARGETS velmora-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(TARGET velmora_test AND TARGET velmora-check)
  target_link_libraries(velmora_test PRIVATE velmora_solver velmora_check_report)
  target_compile_definitions(velmora_test PRIVATE VELMORA_CHECK_PROGRAM="$<TARGET_FILE:velmora-check>")
  add_dependencies(velmora_test velmora-check)
endif()

if(VELMORA_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(BenchSolver ${PROJECT_SOURCE_DIR}/bench/BenchSolver.cpp)
  target_link_libraries(BenchSolver PRIVATE velmora_solver velmora_bench_pictures velmora_platform velmora_core benchmark::benchmark)
  # The tests' fixed-state random numbers (a header of its own).
  target_include_directories(BenchSolver PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  velmora_set_warnings(BenchSolver)

  add_executable(BenchRepair ${PROJECT_SOURCE_DIR}/bench/BenchRepair.cpp)
  target_link_libraries(BenchRepair PRIVATE velmora_repair velmora_solver velmora_platform velmora_core benchmark::benchmark)
  target_include_directories(BenchRepair PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  velmora_set_warnings(BenchRepair)
endif()
