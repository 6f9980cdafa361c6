// Starts a Windows program with a command line given exactly, the way
// Explorer or a shell hands one over, waits for it and exits with its exit
// status. Started from Linux, Wine would rebuild the command line from the
// Unix arguments (quoting every one that holds a blank), so a test could not
// give "C:\pics\my cat.bmp" unquoted; this tool takes the whole command line,
// program name included, from a UTF-8 file instead.
//
//   velmora_launch COMMAND-LINE-FILE
//
// Exit status: the program's own, or 70 when it could not be started, 64
// when the file cannot be read.

#include <windows.h>

#include <string>

namespace {

constexpr int StatusUsage = 64;
constexpr int StatusCannotStart = 70;

bool ReadCommandLine(const wchar_t* path, std::wstring& commandLine) {
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  if (bytes.empty()) return false;
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (length <= 0) return false;
  commandLine.assign(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), commandLine.data(),
                      length);
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring commandLine;
  if (argc != 2 || !ReadCommandLine(argv[1], commandLine)) return StatusUsage;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No application name: the first item of the command line names the
  // program, as it does when Explorer starts one.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return StatusCannotStart;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = StatusCannotStart;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
