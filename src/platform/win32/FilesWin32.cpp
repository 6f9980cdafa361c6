// The Windows side's file paths, file identity and its one policy for
// replacing a file, used by the page and by velmora-check's .non files.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/FailRun.h"
#include "platform/Platform.h"
#include "platform/Reports.h"
#include "platform/win32/SystemErrorWin32.h"
#include "platform/win32/WideText.h"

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
  HANDLE file =
      CreateFileW(widePath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
