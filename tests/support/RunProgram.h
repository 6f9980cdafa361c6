#pragma once
// Runs a program as a separate process, as a user or a file manager would,
// and collects what it did.

#include <functional>
#include <string>
#include <vector>

struct ProgramRun {
  int ExitStatus = -1;  // -1 when it did not exit normally
  int Signal = 0;       // the signal that ended it, if one did
  std::string StandardOutput;
  std::string StandardError;
};

struct ProgramLaunch {
  std::string Program;
  std::vector<std::string> Arguments;  // after the program's name
  // The name the program is told it was started under (argv[0]); empty:
  // Program, as a shell gives it for a path.
  std::string StartedName;
  std::string WorkingDirectory;  // empty: the test's own
  // NAME=value pairs, in place of inherited ones. By default a sanitizer
  // finding ends the run with a status of its own, so that it cannot pass
  // for one of the program's.
  std::vector<std::string> ExtraEnvironment = {"ASAN_OPTIONS=exitcode=86", "UBSAN_OPTIONS=halt_on_error=1:exitcode=86",
                                               "TSAN_OPTIONS=exitcode=86"};
  int TimeoutSeconds = 60;
  // Called with the program's process id once it has started, before its
  // output is read: a test may watch it, or signal it, from here.
  std::function<void(int processId)> WhileRunning;
  // When not 0, the most address space the program may map (RLIMIT_AS), to
  // run it short of memory.
  unsigned long long AddressSpaceBytes = 0;
  // When not 0, the user and group the program runs as, with no other
  // groups: a test run as root gives a program a user's rights this way.
  // Only root can.
  unsigned RunAsUserId = 0;
};

ProgramRun RunProgram(const ProgramLaunch& launch);
