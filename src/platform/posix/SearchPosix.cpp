// The POSIX side's existence test: a directory search with the wildcards of
// FindFirstFileW.

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "core/Utf.h"
#include "platform/Platform.h"

namespace {

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// `*` matches any run of characters, `?` any one; nothing else is special.
bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t starPattern = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++, starName = n;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1, n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A plain file, as a directory search yields it: a regular file (symbolic
// links followed) whose name does not mark it hidden.
bool IsPlainFile(const std::string& path, std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

bool SearchFileExists(const std::u16string& pattern) {
  const std::string path = Utf8FromWide(pattern);
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  const std::size_t slash = path.rfind('/');
  const std::string_view name =
      slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  if (!HasWildcard(name)) return IsPlainFile(path, name);

  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = readdir(listing);
    if (entry == nullptr) break;
    const std::string_view entryName(entry->d_name);
    found = MatchesWildcard(name, entryName) &&
            IsPlainFile((slash == std::string::npos ? std::string() : directory) + std::string(entryName), entryName);
  }
  closedir(listing);
  return found;
}
