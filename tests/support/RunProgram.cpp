#include "support/RunProgram.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace {

void DrainInto(int descriptor, std::string& sink, bool& open) {
  char chunk[4096];
  const ssize_t got = read(descriptor, chunk, sizeof chunk);
  if (got > 0) {
    sink.append(chunk, static_cast<std::size_t>(got));
  } else if (got == 0 || errno != EINTR) {
    open = false;
  }
}

}  // namespace

ProgramRun RunProgram(const ProgramLaunch& launch) {
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");

  // The inherited environment, less every variable the launch sets itself:
  // a variable given twice is read from its first entry, which would be
  // the inherited one.
  const auto setByLaunch = [&](std::string_view entry) {
    for (const std::string& extra : launch.ExtraEnvironment) {
      const std::size_t equals = extra.find('=');
      if (equals == std::string::npos) continue;
      if (entry.substr(0, equals + 1) == std::string_view(extra).substr(0, equals + 1)) return true;
    }
    return false;
  };
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!setByLaunch(*entry)) environment.emplace_back(*entry);
  }
  for (const std::string& extra : launch.ExtraEnvironment) environment.push_back(extra);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> argumentsCopy;
  argumentsCopy.push_back(launch.StartedName.empty() ? launch.Program : launch.StartedName);
  for (const std::string& argument : launch.Arguments) argumentsCopy.push_back(argument);
  std::vector<char*> argv;
  for (std::string& argument : argumentsCopy) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]), close(outPipe[1]), close(errPipe[0]), close(errPipe[1]);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    if (!launch.WorkingDirectory.empty() && chdir(launch.WorkingDirectory.c_str()) != 0) _exit(126);
    if (launch.AddressSpaceBytes != 0) {
      const rlimit bound{launch.AddressSpaceBytes, launch.AddressSpaceBytes};
      if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(126);
    }
    if (launch.RunAsUserId != 0) {
      const auto id = static_cast<uid_t>(launch.RunAsUserId);
      if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(id)) != 0 || setuid(id) != 0) _exit(126);
    }
    execve(launch.Program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  if (launch.WhileRunning) launch.WhileRunning(child);

  ProgramRun run;
  bool outOpen = true, errOpen = true;
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  bool killed = false;
  while (outOpen || errOpen) {
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    poll(fds, 2, 200);
    if (outOpen && (fds[0].revents & (POLLIN | POLLHUP))) DrainInto(outPipe[0], run.StandardOutput, outOpen);
    if (errOpen && (fds[1].revents & (POLLIN | POLLHUP))) DrainInto(errPipe[0], run.StandardError, errOpen);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!killed && now.tv_sec - start.tv_sec > launch.TimeoutSeconds) {
      kill(child, SIGKILL);  // a hang is a failure the test reports
      killed = true;
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.ExitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.Signal = WTERMSIG(status);
  return run;
}
