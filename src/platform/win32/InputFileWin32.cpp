// The Windows side's input files: opened for reading with others allowed
// to read too (not to write, so the bytes read are one version of the
// file), then asked through the open handle what they are and how large:
// the file read is the file looked at, whatever is renamed over the path
// meanwhile. Folders are opened too (with the backup-semantics flag), so
// that they can be named as folders rather than as a refused access.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/FailRun.h"
#include "platform/Platform.h"
#include "platform/win32/SystemErrorWin32.h"
#include "platform/win32/WideText.h"

namespace {

// Closes the handle when it goes out of scope.
struct OpenInput {
  HANDLE Handle = INVALID_HANDLE_VALUE;
  ~OpenInput() {
    if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
  }
};

void Fail(InputFileFailure& failure, InputFileFault fault, DWORD error = 0) {
  failure.Fault = fault;
  failure.Reason = error != 0 ? DescribeSystemError(ErrorNumber(error)) : std::u16string();
}

// The fault of a handle that is not a file on a disk, by its kind.
InputFileFault KindFault(DWORD type) {
  if (type == FILE_TYPE_PIPE) return InputFileFault::NamedPipe;
  if (type == FILE_TYPE_CHAR) return InputFileFault::Device;
  return InputFileFault::OtherKind;
}

// Opens `path` for reading and checks that it is a file on a disk, not a
// folder; its size goes to `size`.
bool OpenRegularFile(const std::u16string& path, OpenInput& input, uint64_t& size, InputFileFailure& failure) {
  if (path.empty() || HasNul(path)) {
    Fail(failure, InputFileFault::CannotOpen, ERROR_FILE_NOT_FOUND);
    return false;
  }
  const std::wstring widePath = ToWindowsText(path);
  input.Handle = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (input.Handle == INVALID_HANDLE_VALUE) {
    Fail(failure, InputFileFault::CannotOpen, GetLastError());
    return false;
  }
  const DWORD type = GetFileType(input.Handle);
  if (type != FILE_TYPE_DISK) {
    Fail(failure, KindFault(type));
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(input.Handle, &information) == 0) {
    Fail(failure, InputFileFault::CannotRead, GetLastError());
    return false;
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    Fail(failure, InputFileFault::Folder);
    return false;
  }
  LARGE_INTEGER length;
  if (GetFileSizeEx(input.Handle, &length) == 0) {
    Fail(failure, InputFileFault::CannotRead, GetLastError());
    return false;
  }
  size = length.QuadPart > 0 ? static_cast<uint64_t>(length.QuadPart) : 0;
  return true;
}

// Reads from the handle to its end, at most `maxBytes` bytes.
bool ReadToEnd(HANDLE handle, uint64_t expected, uint64_t maxBytes, std::string& bytes, InputFileFailure& failure) {
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(expected));
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (ReadFile(handle, chunk, sizeof chunk, &got, nullptr) == 0) {
      Fail(failure, InputFileFault::CannotRead, GetLastError());
      return false;
    }
    if (got == 0) return true;
    if (bytes.size() + uint64_t{got} > maxBytes) {
      Fail(failure, InputFileFault::TooLarge);
      return false;
    }
    bytes.append(chunk, got);
  }
}

// Reads from the handle until its end or `maxBytes` bytes, whichever comes
// first.
bool ReadStart(HANDLE handle, uint64_t maxBytes, std::string& bytes, InputFileFailure& failure) {
  bytes.clear();
  char chunk[65536];
  while (bytes.size() < maxBytes) {
    const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(sizeof chunk, maxBytes - bytes.size()));
    DWORD got = 0;
    if (ReadFile(handle, chunk, wanted, &got, nullptr) == 0) {
      Fail(failure, InputFileFault::CannotRead, GetLastError());
      return false;
    }
    if (got == 0) return true;
    bytes.append(chunk, got);
  }
  return true;
}

}  // namespace

bool ReadInputFile(const std::u16string& path, uint64_t maxBytes, std::string& bytes, InputFileFailure& failure) {
  OpenInput input;
  uint64_t size = 0;
  if (!OpenRegularFile(path, input, size, failure)) return false;
  if (size > maxBytes) {
    Fail(failure, InputFileFault::TooLarge);
    return false;
  }
  return ReadToEnd(input.Handle, size, maxBytes, bytes, failure);
}

bool ProbeInputFile(const std::u16string& path, InputFileFailure& failure) {
  OpenInput input;
  uint64_t size = 0;
  return OpenRegularFile(path, input, size, failure);
}

bool ReadInputFileStart(const std::u16string& path, uint64_t maxBytes, std::string& bytes, InputFileFailure& failure) {
  OpenInput input;
  uint64_t size = 0;
  if (!OpenRegularFile(path, input, size, failure)) return false;
  return ReadStart(input.Handle, maxBytes, bytes, failure);
}
