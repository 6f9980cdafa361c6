// velmora-check's entry point on Windows: the arguments come in UTF-16
// (wmain, built with -municode); velmora-check works in UTF-8 and has the
// console show its text as UTF-8 for the length of the run.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "check/CheckRun.h"
#include "core/FailRun.h"
#include "core/Utf.h"
#include "platform/Platform.h"

int wmain(int argc, wchar_t** argv) {
  // A failure outside a picture's check ends the run the Windows side's way
  // (FailRun, src/core).
  SetRunEnding({EndRunWithReport, DescribeSystemError});
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view argument(argv[i]);
    arguments.push_back(Utf8FromWide(std::u16string(argument.begin(), argument.end())));
  }
  const UINT codePage = GetConsoleOutputCP();
  if (codePage != 0) SetConsoleOutputCP(CP_UTF8);
  const int status = RunCheck(arguments);
  if (codePage != 0) SetConsoleOutputCP(codePage);
  return status;
}
