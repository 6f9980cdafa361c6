// The POSIX side's settings: the program's directory, beside which the
// settings file lies, and GetProfileStringAnsi on the settings reader
// (IniPosix.cpp).

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/FailRun.h"
#include "core/Utf.h"
#include "platform/Platform.h"
#include "platform/Reports.h"
#include "platform/posix/FilesPosix.h"
#include "platform/posix/IniPosix.h"

std::u16string GetProgramDirectory() {
  // The kernel's own record of the running executable, not argv[0] or the
  // current directory, which both depend on how the program was started.
  std::string executable(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", executable.data(), executable.size());
    if (length < 0) FailRun(CannotFindProgramReport, {}, errno);
    if (static_cast<std::size_t>(length) < executable.size()) {
      executable.resize(static_cast<std::size_t>(length));
      break;
    }
    if (executable.size() >= (std::size_t{1} << 16)) FailRun(CannotFindProgramReport, {}, ENAMETOOLONG);
    executable.resize(executable.size() * 2);
  }
  return WideFromUtf8(DirectoryOf(executable));
}

char16_t GetPathSeparator() { return u'/'; }

namespace {

// The settings file is small; a file beyond this size is not a settings file
// and is read as if it were missing.
constexpr off_t MaxSettingsFileBytes = off_t{64} << 20;

// Only a regular file is read; anything else at the settings path counts as
// no settings file. It is opened without blocking, as opening a named pipe
// would otherwise wait for a writer that may never come (and a terminal
// there must not become the program's); for a regular file the flag changes
// nothing.
bool ReadSettingsFile(const std::string& path, std::string& bytes) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return false;
  struct stat status;
  bool ok = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= MaxSettingsFileBytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t got = read(descriptor, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // a file that shrank while read: keep what came
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
  }
  close(descriptor);
  return ok;
}

}  // namespace

void GetProfileStringAnsi(const std::string& section, const std::string& key, const std::string& defaultValue,
                          char* buffer, int32_t bufferSize, const std::u16string& filePath) {
  if (bufferSize <= 0) return;
  std::string fileBytes;
  const std::string value = ReadSettingsFile(Utf8FromWide(filePath), fileBytes)
                                ? ReadProfileValue(fileBytes, section, key, defaultValue)
                                : ProfileDefault(defaultValue);
  const std::size_t count = std::min(value.size(), static_cast<std::size_t>(bufferSize) - 1);
  std::memcpy(buffer, value.data(), count);
  buffer[count] = '\0';
}
