// The WebAssembly side's entry point. One module holds velmora, velmora-check
// and the page's view of a picture; the page's worker (web/worker.js) starts
// a fresh instance of it for every run, as a shell starts a process, with
// the program's name as the first argument:
//
//   velmora PICTURE            the conversion: Main, as the velmora program
//   velmora-check ARGUMENT...  the checker: RunCheck, as velmora-check
//   picture PICTURE VIEW       the picture as velmora reads it, for the page
//                              to show: VIEW gets its width and height (32
//                              bits each, little-endian) and its pixels as
//                              red, green, blue and 255, row 0 the top row
//
// Files live in the instance's own memory file system (emscripten's MEMFS),
// where the worker puts the picture and takes the results from.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/Main.h"
#include "check/CheckRun.h"
#include "core/FailRun.h"
#include "core/Utf.h"
#include "image/LoadBitmapGrid.h"
#include "platform/Platform.h"
#include "platform/posix/RunPosix.h"

namespace {

constexpr int UsageStatus = 2;

// What a shell hands a process on a POSIX system and the module lacks, set
// up before the program runs:
// - the usual umask, 022: emscripten's C library (3.1.6) starts with 0777,
//   which leaves a new file, the page among them, with no permissions, so
//   that not even the worker could read it;
// - the folder that holds the program, where velmora looks for velmora.ini
//   (the worker puts one there when the user gives it): the POSIX side finds
//   it through the kernel's record of the running executable,
//   /proc/self/exe, which the module's file system does not have.
void SetUpProcess() {
  umask(022);
  mkdir("/velmora", 0755);
  symlink("/velmora/velmora", "/proc/self/exe");
}

int RunVelmora(int argc, char** argv) {
  // Main's argument text is everything after the program's name.
  SetProgramArguments(argc, argv);
  try {
    return Main();
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  } catch (const std::exception& error) {
    FailRun(WideFromUtf8(error.what()));
  }
}

bool PutInt32(std::FILE* file, int32_t value) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  return std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

int WritePictureView(const char* picture, const char* view) {
  PixelGrid pixels;
  if (!LoadBitmapGrid(WideFromUtf8(picture), pixels)) return UsageStatus;
  std::FILE* file = std::fopen(view, "wb");
  if (file == nullptr) return FailRunExitStatus;
  bool ok = PutInt32(file, pixels.Width) && PutInt32(file, pixels.Height);
  std::vector<unsigned char> row(static_cast<std::size_t>(pixels.Width) * 4);
  for (int32_t y = 0; ok && y < pixels.Height; ++y) {
    const uint32_t* values =
        pixels.Values.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.Width);
    for (std::size_t x = 0; x < static_cast<std::size_t>(pixels.Width); ++x) {
      row[4 * x] = static_cast<unsigned char>(values[x] >> 16);
      row[4 * x + 1] = static_cast<unsigned char>(values[x] >> 8);
      row[4 * x + 2] = static_cast<unsigned char>(values[x]);
      row[4 * x + 3] = 255;
    }
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  return std::fclose(file) == 0 && ok ? 0 : FailRunExitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  // A failed run ends the POSIX side's way (FailRun, src/core), as in both
  // programs' own entry points.
  SetRunEnding({EndRunWithReport, DescribeSystemError});
  SetUpProcess();
  const std::string program = argc >= 2 ? argv[1] : "";
  if (program == "velmora") return RunVelmora(argc - 1, argv + 1);
  if (program == "velmora-check") return RunCheck(std::vector<std::string>(argv + 2, argv + argc));
  if (program == "picture" && argc == 4) return WritePictureView(argv[2], argv[3]);
  std::fputs("usage: velmora PICTURE | velmora-check ARGUMENT... | picture PICTURE VIEW\n", stderr);
  return UsageStatus;
}
