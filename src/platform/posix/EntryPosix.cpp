
#include "app/Main.h"
#include "platform/posix/PosixArguments.h"

int main(int argc, char** argv) {
  SetProgramArguments(argc, argv);
  return Main();
}
