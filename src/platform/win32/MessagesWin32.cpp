// The Windows side's messages and the end of a failed run: message boxes.

#include <windows.h>

#include <string>

#include "app/Messages.h"
#include "core/FailRun.h"
#include "platform/Platform.h"
#include "platform/win32/WideText.h"

void ShowMessage(const std::u16string& text) {
  // No owner window, OK button only, no icon: the program's two messages.
  const std::wstring wideText = ToWindowsText(text);
  const std::wstring caption = ToWindowsText(ProgramTitle);
  MessageBoxW(nullptr, wideText.c_str(), caption.c_str(), MB_OK);
}

void EndRunWithReport(const std::u16string& report) {
  // The standard error report: like the messages, with the error icon.
  const std::wstring wideText = ToWindowsText(report);
  const std::wstring caption = ToWindowsText(ProgramTitle);
  MessageBoxW(nullptr, wideText.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
  ExitProcess(static_cast<UINT>(FailRunExitStatus));
}
