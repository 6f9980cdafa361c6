// The Windows side's run: the argument text, cut from the command line.

#include <windows.h>

#include <string>

#include "platform/Platform.h"
#include "platform/win32/CommandLineWin32.h"
#include "platform/win32/WideText.h"

std::u16string GetArgumentText() {
  const wchar_t* commandLine = GetCommandLineW();
  if (commandLine == nullptr) return {};
  return ArgumentTextFromCommandLine(FromWindowsText(commandLine));
}
