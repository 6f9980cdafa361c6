// The POSIX side of the platform: arguments, the existence test, messages on
// standard error (and in a dialog box for a run from the desktop), the
// program's directory and the settings reader. Paths, files and their
// replacing are in FilesPosix.cpp.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Messages.h"
#include "core/FailRun.h"
#include "core/Utf.h"
#include "platform/Platform.h"
#include "platform/Reports.h"
#include "platform/posix/FilesPosix.h"
#include "platform/posix/IniPosix.h"
#include "platform/posix/PosixArguments.h"

extern char** environ;

namespace {

std::vector<std::string> ProgramArguments;

void WriteToStandardError(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// --- The existence test ---------------------------------------------------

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

// --- The run -------------------------------------------------------------------

void SetProgramArguments(int argc, char** argv) {
  ProgramArguments.clear();
  for (int i = 1; i < argc; ++i) ProgramArguments.emplace_back(argv[i]);
}

std::u16string GetArgumentText() {
  // The shell has already split the command line at blanks; joining the
  // pieces with single blanks gives back a path with blanks that was typed
  // without quotes.
  std::string text;
  for (std::size_t i = 0; i < ProgramArguments.size(); ++i) {
    if (i > 0) text += ' ';
    text += ProgramArguments[i];
  }
  return WideFromUtf8(text);
}

bool SearchFileExists(const std::u16string& pattern) {
  const std::string path = Utf8FromWide(pattern);
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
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

// --- Messages and the error report ---------------------------------------------
//
// Both always go to standard error: a terminal shows them there, and a
// script reads them there. A run started from the desktop entry has no
// terminal, so the entry sets VELMORA_DIALOGS=1, and then the same text also
// appears in a dialog box of zenity or kdialog, whichever is installed. The
// variable, not a guess from the standard error or the display, decides:
// tests, CI and scripts run the program with standard error on a pipe and
// often with a display, and must never get a box that waits for a click.

namespace {

enum class DialogKind { Message, ErrorReport };

bool DialogsWanted() {
  const char* value = std::getenv("VELMORA_DIALOGS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// The executable `name` in one of the folders on PATH, or empty. Empty and
// relative entries stand for the current folder, which may be the folder of
// the dropped picture; a program there is never started.
std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view rest(path);
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty() && folder.front() == '/') {
      std::string candidate(folder);
      candidate += '/';
      candidate += name;
      struct stat status;
      if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

// XDG_CURRENT_DESKTOP is a colon-separated list such as "KDE" or
// "ubuntu:GNOME".
bool InKdeSession() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  if (desktops == nullptr) return false;
  std::string_view rest(desktops);
  for (;;) {
    const std::size_t colon = rest.find(':');
    if (rest.substr(0, colon) == "KDE") return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// The dialog's command line, or nothing when no dialog tool is installed.
// zenity comes first, except in a KDE session that has kdialog. The text is
// one argument of its own and is shown as it is: zenity is told that it holds
// no markup (a file name may contain "<b>"), and with --no-markup it does not
// read backslash escapes either.
std::vector<std::string> DialogCommand(DialogKind kind, const std::string& text) {
  const std::string zenity = FindOnPath("zenity");
  const std::string kdialog = FindOnPath("kdialog");
  const std::string title = Utf8FromWide(ProgramTitle);
  if (!kdialog.empty() && (zenity.empty() || InKdeSession())) {
    // Like the Windows boxes: the two messages plain, the report with the
    // error icon.
    return {kdialog, "--title", title, kind == DialogKind::Message ? "--msgbox" : "--error", text};
  }
  if (!zenity.empty()) {
    return {zenity, kind == DialogKind::Message ? "--info" : "--error", "--title=" + title, "--no-markup",
            "--text=" + text};
  }
  return {};
}

// Starts the dialog tool itself, with no shell in between, and waits until
// the user has closed the box. Whatever the tool prints is dropped: standard
// error already holds the text, and standard output stays empty.
void RunDialog(const std::vector<std::string>& command) {
  std::vector<std::string> arguments(command);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = -1;
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

void ShowText(DialogKind kind, const std::string& line, const std::u16string& text) {
  WriteToStandardError(line);
  if (!DialogsWanted()) return;
  // The report may come from a run that is out of memory; a dialog that
  // cannot be prepared is left out, and standard error has the text.
  try {
    const std::vector<std::string> command = DialogCommand(kind, Utf8FromWide(text));
    if (!command.empty()) RunDialog(command);
  } catch (...) {
  }
}

}  // namespace

void ShowMessage(const std::u16string& text) { ShowText(DialogKind::Message, Utf8FromWide(text) + "\n", text); }

void EndRunWithReport(const std::u16string& report) {
  ShowText(DialogKind::ErrorReport, "velmora: " + Utf8FromWide(report) + "\n", report);
  std::fflush(nullptr);
  std::exit(FailRunExitStatus);
}

std::u16string DescribeSystemError(int error) { return WideFromUtf8(std::strerror(error)); }

// --- Settings ------------------------------------------------------------------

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
