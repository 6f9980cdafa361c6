// velmora-check's entry point on POSIX: the arguments are the bytes of the
// file names, UTF-8 on any system velmora supports.

#include <string>
#include <vector>

#include "check/CheckRun.h"
#include "core/FailRun.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
  // A failure outside a picture's check ends the run the POSIX side's way
  // (FailRun, src/core).
  SetRunEnding({EndRunWithReport, DescribeSystemError});
  return RunCheck(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
}
