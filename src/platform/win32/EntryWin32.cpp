// The Windows entry point. velmora.exe is a GUI program (no console window
// opens when a picture is dropped onto it); it has no window of its own
// either, only the message boxes of a run. Main takes the command line from
// the platform side itself, so the arguments handed in here go unused.

#include <windows.h>

#include <new>

#include "app/Main.h"
#include "core/FailRun.h"
#include "platform/Platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // A failed run ends the Windows side's way (FailRun, src/core).
  SetRunEnding({EndRunWithReport, DescribeSystemError});
  // Nothing in the stages catches an exception; one that escapes them ends
  // the run with the standard error report instead of the C++ runtime's own
  // abort, which would say nothing useful to the user.
  try {
    return Main();
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  } catch (...) {
    FailRun(u"予期しないエラー (unexpected failure)");
  }
}
