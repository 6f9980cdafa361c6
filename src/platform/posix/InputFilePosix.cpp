// The POSIX side's input files: opened without waiting (O_NONBLOCK, so
// that opening a named pipe does not wait for a writer, and O_NOCTTY, so
// that a terminal never becomes the process's own), then asked through the
// open descriptor what they are and how large: the file read is the file
// looked at, whatever is renamed over the path meanwhile.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/FailRun.h"
#include "core/Utf.h"
#include "platform/Platform.h"

namespace {

// Closes the descriptor when it goes out of scope.
struct OpenInput {
  int Descriptor = -1;
  ~OpenInput() {
    if (Descriptor >= 0) close(Descriptor);
  }
};

void Fail(InputFileFailure& failure, InputFileFault fault, int error = 0) {
  failure.Fault = fault;
  failure.Reason = error != 0 ? DescribeSystemError(error) : std::u16string();
}

// The fault of a file that is not regular, by its kind.
InputFileFault KindFault(mode_t mode) {
  if (S_ISDIR(mode)) return InputFileFault::Folder;
  if (S_ISFIFO(mode)) return InputFileFault::NamedPipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return InputFileFault::Device;
  return InputFileFault::OtherKind;
}

// Opens `path` for reading and checks that it is a regular file; its size
// goes to `size`.
bool OpenRegularFile(const std::u16string& path, OpenInput& input, uint64_t& size, InputFileFailure& failure) {
  const std::string bytes = Utf8FromWide(path);
  if (bytes.find('\0') != std::string::npos) {
    Fail(failure, InputFileFault::CannotOpen, ENOENT);
    return false;
  }
  input.Descriptor = open(bytes.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (input.Descriptor < 0) {
    Fail(failure, InputFileFault::CannotOpen, errno);
    return false;
  }
  struct stat status;
  if (fstat(input.Descriptor, &status) != 0) {
    Fail(failure, InputFileFault::CannotRead, errno);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    Fail(failure, KindFault(status.st_mode));
    return false;
  }
  // A regular file it is: reading it may wait for the disk as any read does.
  const int flags = fcntl(input.Descriptor, F_GETFL);
  if (flags == -1 || fcntl(input.Descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    Fail(failure, InputFileFault::CannotRead, errno);
    return false;
  }
  size = status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
  return true;
}

// Reads from the descriptor to its end, at most `maxBytes` bytes; a file
// that turns out longer than that (it grew since it was measured) is too
// large.
bool ReadToEnd(int descriptor, uint64_t expected, uint64_t maxBytes, std::string& bytes, InputFileFailure& failure) {
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(expected));
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(descriptor, chunk, sizeof chunk);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(failure, InputFileFault::CannotRead, errno);
      return false;
    }
    if (bytes.size() + static_cast<uint64_t>(got) > maxBytes) {
      Fail(failure, InputFileFault::TooLarge);
      return false;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

// Reads from the descriptor until its end or `maxBytes` bytes, whichever
// comes first.
bool ReadStart(int descriptor, uint64_t maxBytes, std::string& bytes, InputFileFailure& failure) {
  bytes.clear();
  char chunk[65536];
  while (bytes.size() < maxBytes) {
    const uint64_t wanted = std::min<uint64_t>(sizeof chunk, maxBytes - bytes.size());
    const ssize_t got = read(descriptor, chunk, static_cast<std::size_t>(wanted));
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(failure, InputFileFault::CannotRead, errno);
      return false;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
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
  return ReadToEnd(input.Descriptor, size, maxBytes, bytes, failure);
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
  return ReadStart(input.Descriptor, maxBytes, bytes, failure);
}
