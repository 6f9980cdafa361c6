#include <exception>
#include <new>

#include "app/Main.h"
#include "core/FailRun.h"
#include "core/Utf.h"
#include "platform/posix/PosixArguments.h"

int main(int argc, char** argv) {
  SetProgramArguments(argc, argv);
  // Memory exhausted anywhere in a run ends it with the standard error
  // report, like every failure the run does not report itself.
  try {
    return Main();
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  } catch (const std::exception& error) {
    FailRun(WideFromUtf8(error.what()));
  }
}
