#include <cstdlib>  // defines __GLIBC__ with the GNU C library
#include <exception>
#include <new>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/Main.h"
#include "core/FailRun.h"
#include "core/Utf.h"
#include "platform/Platform.h"
#include "platform/posix/RunPosix.h"

namespace {

// A run holds a few arrays of the picture's size, one after another: the
// surface, the pixels, the cells. Left to itself the allocator
// maps each of them afresh and unmaps it when freed, and the kernel then
// clears every page of the next one again, which costs as much as the work
// on it. Taken from the heap and kept there, a freed array's pages serve the
// next one. The process lives for one run, so nothing is held for long.
// (The settings are glibc's; another C library keeps its own ways.)
void KeepFreedMemoryForReuse() {
#ifdef __GLIBC__
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT32_MAX);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // A failed run ends the POSIX side's way (FailRun, src/core).
  SetRunEnding({EndRunWithReport, DescribeSystemError});
  KeepFreedMemoryForReuse();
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
