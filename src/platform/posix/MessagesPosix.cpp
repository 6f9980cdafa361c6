// The POSIX side's messages and the end of a failed run: the program's two
// messages and the standard error report.
//
// Both always go to standard error: a terminal shows them there, and a
// script reads them there. A run started from the desktop entry has no
// terminal, so the entry starts the program under its second name,
// velmora-desktop (a link to the same program, installed beside velmora),
// and then the same text also appears in a dialog box of zenity or kdialog,
// whichever is installed. VELMORA_DIALOGS=1 in the environment asks for the
// boxes under any name. The name or the variable, not a guess from the
// standard error or the display, decides: tests, CI and scripts run the
// program with standard error on a pipe and often with a display, and must
// never get a box that waits for a click.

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
#include <string_view>
#include <vector>

#include "app/Messages.h"
#include "core/FailRun.h"
#include "core/Utf.h"
#include "platform/Platform.h"
#include "platform/posix/RunPosix.h"

extern char** environ;

namespace {

void WriteToStandardError(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

enum class DialogKind { Message, ErrorReport };

// The name the desktop entry starts the program under.
constexpr std::string_view DesktopName = "velmora-desktop";

bool DialogsWanted() {
  if (StartedName() == DesktopName) return true;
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
