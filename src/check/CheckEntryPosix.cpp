// velmora-check's entry point on POSIX: the arguments are the bytes of the
// file names, UTF-8 on any system velmora supports.

#include <string>
#include <vector>

#include "check/CheckRun.h"

int main(int argc, char** argv) {
  return RunCheck(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
}
