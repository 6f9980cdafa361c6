// The Windows side's file paths, file identity and its primitives for
// replacing a file (src/platform/ReplaceFile.h): a new file marked for
// deletion from the start, the mark taken off when it is complete,
// MoveFileExW.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"
#include "platform/ReplaceFile.h"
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
  FileIdentity a, b;
  return FindFileIdentity(first, a) && FindFileIdentity(second, b) && a == b;
}

bool FindFileIdentity(const std::u16string& path, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileIdentity(path, information)) return false;
  identity = {information.dwVolumeSerialNumber,
              (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  return true;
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

struct Replacement {
  std::wstring Target;   // where the finished file goes
  std::wstring Partial;  // the new file while it is written
  HANDLE Handle = INVALID_HANDLE_VALUE;
  bool MarkedForDeletion = false;
};

namespace {

ReplaceFailure Failure(ReplaceStep step, DWORD error) { return {step, ErrorNumber(error), nullptr}; }

std::wstring HexText(uint64_t value) {
  std::wstring digits;
  do {
    digits.insert(digits.begin(), L"0123456789abcdef"[value % 16]);
    value /= 16;
  } while (value != 0);
  return digits;
}

bool SetDeletionMark(HANDLE handle, bool marked) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = marked ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

// --- The primitives ---------------------------------------------------------------

Replacement* NewReplacement() { return new Replacement; }

void DeleteReplacement(Replacement* file) { delete file; }

bool FindReplaceTarget(Replacement& file, const std::u16string& path, ReplaceFailure& failure) {
  if (path.empty() || HasNul(path)) {
    failure = Failure(ReplaceStep::Create, ERROR_INVALID_NAME);
    return false;
  }
  file.Target = ToWindowsText(path);
  return true;
}

// Opening the existing file for writing, without changing it, asks Windows
// exactly whether it may be opened for output (not held by another program
// either).
bool CheckReplaceable(Replacement& file, ReplaceFailure& failure) {
  const DWORD attributes = GetFileAttributesW(file.Target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;
    failure = Failure(ReplaceStep::Create, error);
    return false;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    failure = Failure(ReplaceStep::Create, ERROR_ACCESS_DENIED);
    return false;
  }
  HANDLE existing =
      CreateFileW(file.Target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE) {
    failure = Failure(ReplaceStep::Create, GetLastError());
    return false;
  }
  CloseHandle(existing);
  return true;
}

// A name no other file has, with the access that marking it for deletion
// needs.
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
    failure = Failure(ReplaceStep::Create, error);
    return false;
  }
  file.MarkedForDeletion = SetDeletionMark(file.Handle, true);
  return true;
}

void ReservePartialRoom(Replacement& file, uint64_t count) {
  // Windows gives back any allocation beyond the end of the file when the
  // last handle closes, and a failure here only means the file is laid out
  // as it is written.
  FILE_ALLOCATION_INFO allocation = {};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(count);
  SetFileInformationByHandle(file.Handle, FileAllocationInfo, &allocation, sizeof allocation);
}

bool WritePartialBytes(Replacement& file, const char* bytes, std::size_t count, std::size_t& written,
                       ReplaceFailure& failure) {
  // WriteFile takes a DWORD count: large blocks go in pieces.
  constexpr std::size_t MaxPiece = std::size_t{1} << 30;
  const auto piece = static_cast<DWORD>(count < MaxPiece ? count : MaxPiece);
  DWORD done = 0;
  if (!WriteFile(file.Handle, bytes, piece, &done, nullptr)) {
    failure = Failure(ReplaceStep::Write, GetLastError());
    return false;
  }
  if (done == 0) {
    failure = Failure(ReplaceStep::Write, ERROR_WRITE_FAULT);
    return false;
  }
  written = done;
  return true;
}

// Windows gives back room beyond the end itself; the mark comes off.
bool CompletePartial(Replacement& file, ReplaceFailure& failure) {
  if (file.MarkedForDeletion && !SetDeletionMark(file.Handle, false)) {
    failure = Failure(ReplaceStep::Write, GetLastError());
    return false;
  }
  file.MarkedForDeletion = false;
  return true;
}

bool PutPartialInPlace(Replacement& file, ReplaceFailure& failure) {
  const HANDLE handle = file.Handle;
  file.Handle = INVALID_HANDLE_VALUE;
  if (!CloseHandle(handle) || !MoveFileExW(file.Partial.c_str(), file.Target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    failure = Failure(ReplaceStep::Write, GetLastError());
    return false;
  }
  file.Partial.clear();
  return true;
}

// Closing a marked file deletes it; an unmarked one is deleted by name.
void RemovePartial(Replacement& file) {
  if (file.Handle != INVALID_HANDLE_VALUE) CloseHandle(file.Handle);
  file.Handle = INVALID_HANDLE_VALUE;
  if (!file.Partial.empty() && !file.MarkedForDeletion) DeleteFileW(file.Partial.c_str());
  file.Partial.clear();
}
