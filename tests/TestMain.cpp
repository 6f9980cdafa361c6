// The main of velmora_test: like each program's entry point, it hands in
// the POSIX side's ending of a failed run (FailRun, src/core) before
// anything runs, so that a report names the system's own words for an
// error and ends the process as the programs do.

#include <gtest/gtest.h>

#include "core/FailRun.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
  SetRunEnding({EndRunWithReport, DescribeSystemError});
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
