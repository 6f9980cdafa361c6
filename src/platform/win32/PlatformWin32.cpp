// The Windows side of the platform: the command line, the existence test,
// the message boxes, the program's directory, GetPrivateProfileStringA, the
// ANSI code page, paths, and the replacing of files (the page). Every call is
// the wide (W) form except GetPrivateProfileStringA, whose texts the settings
// reader hands over in the ANSI code page.

#include <windows.h>

#include <cstdint>
#include <string>

#include "app/Messages.h"
#include "core/Checked.h"
#include "core/FailRun.h"
#include "platform/Platform.h"
#include "platform/Reports.h"
#include "platform/win32/CommandLineWin32.h"
#include "platform/win32/WideText.h"

namespace {

// Error numbers reach FailRun as int; Windows error codes are DWORD values,
// all of them below 2^31 in practice, and are passed through unchanged.
int ErrorNumber(DWORD error) { return static_cast<int>(error); }

std::u16string DecimalText(uint32_t value) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

// A text length as the int that the conversion calls take, or the end of
// the run for a text longer than they can handle.
int CallLength(std::size_t length) {
  if (length > static_cast<std::size_t>(INT32_MAX)) FailOverflow();
  return static_cast<int>(length);
}

}  // namespace

// --- The run -------------------------------------------------------------------

std::u16string GetArgumentText() {
  const wchar_t* commandLine = GetCommandLineW();
  if (commandLine == nullptr) return {};
  return ArgumentTextFromCommandLine(FromWindowsText(commandLine));
}

bool SearchFileExists(const std::u16string& pattern) {
  // FindFirstFileW sees the text only up to a NUL, and with no text at all
  // there is nothing to search for.
  if (pattern.empty() || HasNul(pattern)) return false;
  const std::wstring widePattern = ToWindowsText(pattern);
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(widePattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  // A search for normal files yields only entries that are none of these;
  // read-only and archived files count.
  constexpr DWORD NotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  bool found = false;
  do {
    found = (entry.dwFileAttributes & NotPlain) == 0;
  } while (!found && FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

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

std::u16string DescribeSystemError(int error) {
  const auto code = static_cast<DWORD>(error);
  wchar_t* words = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::u16string text;
  if (length != 0 && words != nullptr) text = FromWindowsText(std::wstring_view(words, length));
  if (words != nullptr) LocalFree(words);
  // The system's text ends in a line break, which a one-line report does
  // not want.
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) text.pop_back();
  // The number follows the words, or stands alone after "エラー" (error)
  // when the system has none for it.
  if (text.empty()) text = u"エラー";
  text += u" (";
  text += DecimalText(code);
  text += u')';
  return text;
}

// --- Settings ------------------------------------------------------------------

std::u16string GetProgramDirectory() {
  // GetModuleFileNameW cuts a path that does not fit and then fills the
  // buffer to the last character; the buffer grows until the path fits.
  std::wstring module(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (length == 0) FailRun(CannotFindProgramReport, {}, ErrorNumber(GetLastError()));
    if (length < module.size()) {
      module.resize(length);
      break;
    }
    // Windows paths are at most 32,767 characters.
    if (module.size() > 65536) FailRun(CannotFindProgramReport, {}, ErrorNumber(ERROR_INSUFFICIENT_BUFFER));
    module.resize(module.size() * 2);
  }
  const std::size_t backslash = module.rfind(L'\\');
  if (backslash == std::wstring::npos) return {};
  // A program in the root of a drive is in "C:\", not "C:": the directory
  // keeps its backslash, and the settings path adds none.
  const bool driveRoot = backslash == 2 && module[1] == L':';
  return FromWindowsText(std::wstring_view(module).substr(0, driveRoot ? backslash + 1 : backslash));
}

char16_t GetPathSeparator() { return u'\\'; }

void GetProfileStringAnsi(const std::string& section, const std::string& key, const std::string& defaultValue,
                          char* buffer, int32_t bufferSize, const std::u16string& filePath) {
  if (bufferSize <= 0) return;
  const std::string ansiPath = ToAnsi(filePath);
  GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buffer, static_cast<DWORD>(bufferSize),
                           ansiPath.c_str());
}

// --- Text ----------------------------------------------------------------------

std::string ToAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  const std::wstring wide = ToWindowsText(text);
  const int wideLength = CallLength(wide.size());
  // No best-fit mapping: a character the code page cannot hold becomes "?",
  // never a look-alike that might name another file.
  constexpr DWORD Flags = WC_NO_BEST_FIT_CHARS;
  const char unmappable[] = "?";
  const int size = WideCharToMultiByte(CP_ACP, Flags, wide.data(), wideLength, nullptr, 0, unmappable, nullptr);
  if (size <= 0)
    FailRun(u"文字コード変換に失敗しました (cannot convert text to the ANSI code page)", {},
            ErrorNumber(GetLastError()));
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, Flags, wide.data(), wideLength, bytes.data(), size, unmappable, nullptr);
  return bytes;
}

std::u16string FromAnsi(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int byteLength = CallLength(bytes.size());
  const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), byteLength, nullptr, 0);
  if (size <= 0)
    FailRun(u"文字コード変換に失敗しました (cannot convert text from the ANSI code page)", {},
            ErrorNumber(GetLastError()));
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), byteLength, wide.data(), size);
  return FromWindowsText(wide);
}

// --- Paths ---------------------------------------------------------------------

std::size_t FindFileNameStart(std::u16string_view path) {
  const std::size_t separator = path.find_last_of(u"\\/");
  if (separator != std::u16string_view::npos) return separator + 1;
  // "C:cat.bmp": the file cat.bmp in drive C's current folder.
  const bool drive = path.size() >= 2 && path[1] == u':' &&
                     ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
  return drive ? 2 : 0;
}

namespace {

// The volume and the file's number on it: the same for every name of one
// file, whatever its spelling, letter case or links.
bool GetFileIdentity(const std::u16string& path, BY_HANDLE_FILE_INFORMATION& identity) {
  if (path.empty() || HasNul(path)) return false;
  const std::wstring widePath = ToWindowsText(path);
  // No access beyond the attributes, every kind of sharing: asking never
  // disturbs another program that has the file open. Folders need the
  // backup-semantics flag to be opened at all.
  HANDLE file = CreateFileW(widePath.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &identity) != 0;
  CloseHandle(file);
  return known;
}

}  // namespace

bool IsSameFile(const std::u16string& first, const std::u16string& second) {
  BY_HANDLE_FILE_INFORMATION a, b;
  if (!GetFileIdentity(first, a) || !GetFileIdentity(second, b)) return false;
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// --- Replacing a file ----------------------------------------------------------
//
// The new file is written beside the old one under a name of its own and
// marked for deletion from the moment it is made: however the process ends
// before it is complete (a failure, End Task, TerminateProcess, a log-off),
// Windows deletes it when its last handle closes. When it is complete the
// mark is taken off and it is renamed over the old file. Only on a file
// system that cannot mark files so (the mark is refused) is the file
// deleted by the program itself, on a failure; then a killed process leaves it.

namespace {

enum class ReplaceStep { Create, Write };

struct ReplaceFailure {
  ReplaceStep Step = ReplaceStep::Create;
  DWORD Error = 0;
};

struct Replacement {
  std::wstring Target;   // where the finished file goes
  std::wstring Partial;  // the new file while it is written
  HANDLE Handle = INVALID_HANDLE_VALUE;
  bool MarkedForDeletion = false;
};

std::wstring HexText(uint64_t value) {
  std::wstring digits;
  do {
    digits.insert(digits.begin(), L"0123456789abcdef"[value % 16]);
    value /= 16;
  } while (value != 0);
  return digits;
}

// An existing file must be one that may be opened for output: not a
// directory, not read-only, not held by another program. Opening it for
// writing, without changing it, asks Windows exactly that.
bool CheckReplaceable(const std::wstring& target, ReplaceFailure& failure) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;
    failure = {ReplaceStep::Create, error};
    return false;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    failure = {ReplaceStep::Create, ERROR_ACCESS_DENIED};
    return false;
  }
  HANDLE existing = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE) {
    failure = {ReplaceStep::Create, GetLastError()};
    return false;
  }
  CloseHandle(existing);
  return true;
}

bool SetDeletionMark(HANDLE handle, bool marked) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = marked ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// A new, empty file beside the target under a name no other file has, with
// the access that marking it for deletion needs.
bool CreatePartial(Replacement& file, ReplaceFailure& failure) {
  const std::u16string target = FromWindowsText(file.Target);
  const std::wstring folder = file.Target.substr(0, FindFileNameStart(target));
  const std::wstring process = HexText(GetCurrentProcessId());
  DWORD error = ERROR_FILE_EXISTS;
  for (uint64_t attempt = 0; attempt < 100 && file.Handle == INVALID_HANDLE_VALUE; ++attempt) {
    file.Partial = folder + L"velmora-" + process + L"-" + HexText(GetTickCount64() + attempt) + L".tmp";
    file.Handle = CreateFileW(file.Partial.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.Handle == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
  }
  if (file.Handle == INVALID_HANDLE_VALUE) {
    file.Partial.clear();
    failure = {ReplaceStep::Create, error};
    return false;
  }
  file.MarkedForDeletion = SetDeletionMark(file.Handle, true);
  return true;
}

bool BeginReplacement(Replacement& file, const std::u16string& path, ReplaceFailure& failure) {
  if (path.empty() || HasNul(path)) {
    failure = {ReplaceStep::Create, ERROR_INVALID_NAME};
    return false;
  }
  file.Target = ToWindowsText(path);
  return CheckReplaceable(file.Target, failure) && CreatePartial(file, failure);
}

void ReserveReplacementBytes(Replacement& file, uint64_t count) {
  // Windows gives back any allocation beyond the end of the file when the
  // last handle closes, and a failure here only means the file is laid out
  // as it is written.
  if (count == 0 || count > static_cast<uint64_t>(INT64_MAX)) return;
  FILE_ALLOCATION_INFO allocation = {};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(count);
  SetFileInformationByHandle(file.Handle, FileAllocationInfo, &allocation, sizeof allocation);
}

bool WriteReplacement(Replacement& file, const char* bytes, std::size_t count, ReplaceFailure& failure) {
  // WriteFile takes a DWORD count: large blocks go in pieces.
  constexpr std::size_t MaxPiece = std::size_t{1} << 30;
  while (count > 0) {
    const auto piece = static_cast<DWORD>(count < MaxPiece ? count : MaxPiece);
    DWORD written = 0;
    if (!WriteFile(file.Handle, bytes, piece, &written, nullptr)) {
      failure = {ReplaceStep::Write, GetLastError()};
      return false;
    }
    if (written == 0) {
      failure = {ReplaceStep::Write, ERROR_WRITE_FAULT};
      return false;
    }
    bytes += written;
    count -= written;
  }
  return true;
}

bool CommitReplacement(Replacement& file, ReplaceFailure& failure) {
  if (file.MarkedForDeletion && !SetDeletionMark(file.Handle, false)) {
    failure = {ReplaceStep::Write, GetLastError()};
    return false;
  }
  file.MarkedForDeletion = false;
  const HANDLE handle = file.Handle;
  file.Handle = INVALID_HANDLE_VALUE;
  if (!CloseHandle(handle) || !MoveFileExW(file.Partial.c_str(), file.Target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    failure = {ReplaceStep::Write, GetLastError()};
    return false;
  }
  file.Partial.clear();
  return true;
}

// Closing a marked file deletes it; an unmarked one is deleted by name.
void AbandonReplacement(Replacement& file) {
  if (file.Handle != INVALID_HANDLE_VALUE) CloseHandle(file.Handle);
  file.Handle = INVALID_HANDLE_VALUE;
  if (!file.Partial.empty() && !file.MarkedForDeletion) DeleteFileW(file.Partial.c_str());
  file.Partial.clear();
}

}  // namespace

// --- The page file and other files -------------------------------------------------

struct PageFile {
  std::u16string PagePath;  // as the run names it, for reports
  Replacement File;
};

namespace {

void RemovePartialPage(void* context) { AbandonReplacement(static_cast<PageFile*>(context)->File); }

[[noreturn]] void FailPage(const PageFile& file, const ReplaceFailure& failure) {
  FailRun(failure.Step == ReplaceStep::Create ? CannotCreatePageReport : CannotWritePageReport, file.PagePath,
          ErrorNumber(failure.Error));
}

}  // namespace

PageFile* OpenPageFile(const std::u16string& path) {
  auto* file = new PageFile;
  file->PagePath = path;
  // From here until the page is in place, a failure removes what there is
  // of it.
  SetFailCleanup(RemovePartialPage, file);
  ReplaceFailure failure;
  if (!BeginReplacement(file->File, path, failure)) FailPage(*file, failure);
  return file;
}

void ReservePageBytes(PageFile* file, uint64_t count) { ReserveReplacementBytes(file->File, count); }

void WritePageBytes(PageFile* file, const char* bytes, std::size_t count) {
  ReplaceFailure failure;
  if (!WriteReplacement(file->File, bytes, count, failure)) FailPage(*file, failure);
}

void ClosePageFile(PageFile* file) {
  ReplaceFailure failure;
  if (!CommitReplacement(file->File, failure)) FailPage(*file, failure);
  SetFailCleanup(nullptr, nullptr);
  delete file;
}

std::u16string ReplaceFileBytes(const std::u16string& path, std::string_view bytes) {
  Replacement file;
  ReplaceFailure failure;
  if (BeginReplacement(file, path, failure) && WriteReplacement(file, bytes.data(), bytes.size(), failure) &&
      CommitReplacement(file, failure)) {
    return {};
  }
  AbandonReplacement(file);
  return DescribeSystemError(ErrorNumber(failure.Error));
}
