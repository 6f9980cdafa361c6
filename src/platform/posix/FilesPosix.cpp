// The POSIX side's file paths, file identity and its primitives for
// replacing a file (src/platform/ReplaceFile.h): links followed by the
// kernel's rule, an unnamed O_TMPFILE file or else a hidden named one
// removed on a signal, rename.

#include "platform/posix/FilesPosix.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <string>

#include "core/Utf.h"
#include "platform/Platform.h"
#include "platform/Reports.h"

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::size_t FindFileNameStart(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string_view::npos ? 0 : slash + 1;
}

bool IsSameFile(const std::u16string& first, const std::u16string& second) {
  FileIdentity a, b;
  return FindFileIdentity(first, a) && FindFileIdentity(second, b) && a == b;
}

bool FindFileIdentity(const std::u16string& path, FileIdentity& identity) {
  struct stat status;
  if (stat(Utf8FromWide(path).c_str(), &status) != 0) return false;
  identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  return true;
}

namespace {

// --- Links ------------------------------------------------------------------

// The kernel's rule for links in shared folders (fs.protected_symlinks): a
// link in a folder that is sticky and writable by others is followed only
// when the user following it, or the folder's owner, owns the link. The
// rename that puts the new file in place never follows a link, so the rule
// would not apply by itself: it is applied here.
bool MayFollowLink(const struct stat& link, const std::string& folder) {
  if (link.st_uid == geteuid()) return true;
  struct stat parent;
  if (stat(folder.c_str(), &parent) != 0) return false;
  const bool shared = (parent.st_mode & S_ISVTX) != 0 && (parent.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == parent.st_uid;
}

bool ReadLink(const std::string& path, std::string& destination) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      destination.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    if (buffer.size() >= (std::size_t{1} << 16)) {
      errno = ENAMETOOLONG;
      return false;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Where the new file goes: the path itself, or the file its links lead to,
// each link checked by the kernel's rule. A chain that leads to no file ends
// at the path itself, whose link the new file then replaces.
bool ResolveTarget(const std::string& path, std::string& target, ReplaceFailure& failure) {
  constexpr int MaxLinks = 40;  // the kernel's own limit
  std::string current = path;
  for (int followed = 0; followed <= MaxLinks; ++followed) {
    struct stat status;
    if (lstat(current.c_str(), &status) != 0) {
      target = followed == 0 || errno != ENOENT ? current : path;
      return true;
    }
    if (!S_ISLNK(status.st_mode)) {
      target = current;
      return true;
    }
    const std::string folder = DirectoryOf(current);
    if (!MayFollowLink(status, folder)) {
      failure = {ReplaceStep::Create, 0, UntrustedLinkReport};
      return false;
    }
    std::string destination;
    if (!ReadLink(current, destination)) {
      failure = {ReplaceStep::Create, errno, nullptr};
      return false;
    }
    current = !destination.empty() && destination.front() == '/' ? destination : folder + "/" + destination;
  }
  failure = {ReplaceStep::Create, ELOOP, nullptr};
  return false;
}

// An existing file must be one the user may write, as opening it for output
// would demand: not a directory, not read-only. Its mode carries over to
// the new file; a new file gets the mode the umask allows.
bool CheckTargetFile(const std::string& target, mode_t& mode, ReplaceFailure& failure) {
  struct stat status;
  if (stat(target.c_str(), &status) != 0) {
    if (errno == ENOENT) {
      const mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
      return true;
    }
    failure = {ReplaceStep::Create, errno, nullptr};
    return false;
  }
  int error = 0;
  if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    error = EINVAL;
  } else if ((status.st_mode & 0222) == 0) {
    // The superuser passes access() for any file, but a read-only file is
    // still not replaced.
    error = EACCES;
  } else if (access(target.c_str(), W_OK) != 0) {
    // access() says why: EACCES for a file of someone else's, EROFS on a
    // read-only file system, which the report must name as such.
    error = errno;
  }
  if (error != 0) {
    failure = {ReplaceStep::Create, error, nullptr};
    return false;
  }
  mode = status.st_mode & 07777;
  return true;
}

// --- Interruption -------------------------------------------------------------
//
// While a new file has a name (the named way, and the moment between
// naming an unnamed file and renaming it), SIGINT, SIGTERM and SIGHUP remove
// it before the process ends as the signal would have ended it. A signal
// the process ignores (SIGHUP under nohup) stays ignored.
//
// velmora-check may be writing several files at once, one a thread, and a
// signal arrives on whichever thread does not hold it back. Each named file
// has a slot of its own, claimed before the file is named and given back
// once it is renamed or removed; the handler is in place while any slot is
// claimed. The handler takes each named slot for itself before it reads the
// name, so a name is never read while it changes, and a thread that names
// its file after the handler has looked (it sees that the process is
// ending) removes the file itself. A thread holds the signals back while it
// names its file, so the handler never runs on that thread in between.

constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t CleanupSlotCount = 64;    // more files at once wait for a slot
constexpr std::size_t CleanupNameBytes = 4096;  // PATH_MAX on Linux, the NUL included

enum SlotState : int { SlotFree, SlotClaimed, SlotNamed, SlotTaken };
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

struct CleanupSlot {
  std::atomic<int> State{SlotFree};
  char Name[CleanupNameBytes] = {};
};

CleanupSlot CleanupSlots[CleanupSlotCount];
std::atomic<bool> ProcessEnding{false};

// Claiming and giving back, and the handler's place, under a lock.
std::mutex SlotLock;
std::condition_variable SlotFreed;
std::size_t ClaimedSlots = 0;
struct sigaction PreviousActions[std::size(CleanupSignals)];

extern "C" void RemoveNamedPartialsAndEnd(int signalNumber) {
  ProcessEnding.store(true);
  for (CleanupSlot& slot : CleanupSlots) {
    int named = SlotNamed;
    if (slot.State.compare_exchange_strong(named, SlotTaken)) unlink(slot.Name);
  }
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signalNumber, &standard, nullptr);
  // Blocked while this handler runs; delivered, with its default action,
  // as soon as it returns.
  raise(signalNumber);
}

// Waits for the signal being handled on another thread to end the process.
[[noreturn]] void AwaitTheEnd() {
  for (;;) pause();
}

// The cleanup signals held back on this thread while it names a file and
// records the name, so that none falls between the two here; a held signal
// arrives after, or on another thread.
sigset_t HoldCleanupSignals() {
  sigset_t held, previous;
  sigemptyset(&held);
  for (const int signalNumber : CleanupSignals) sigaddset(&held, signalNumber);
  pthread_sigmask(SIG_BLOCK, &held, &previous);
  return previous;
}

void ReleaseCleanupSignals(const sigset_t& previous) { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }

void InstallCleanupHandler() {
  struct sigaction cleanup {};
  cleanup.sa_handler = RemoveNamedPartialsAndEnd;
  sigemptyset(&cleanup.sa_mask);
  for (const int signalNumber : CleanupSignals) sigaddset(&cleanup.sa_mask, signalNumber);
  for (std::size_t i = 0; i < std::size(CleanupSignals); ++i) {
    sigaction(CleanupSignals[i], &cleanup, &PreviousActions[i]);
    if (PreviousActions[i].sa_handler == SIG_IGN) sigaction(CleanupSignals[i], &PreviousActions[i], nullptr);
  }
}

void RestorePreviousHandlers() {
  for (std::size_t i = 0; i < std::size(CleanupSignals); ++i)
    sigaction(CleanupSignals[i], &PreviousActions[i], nullptr);
}

// A slot for a file about to be named, with the handler in place.
int ClaimCleanupSlot() {
  std::unique_lock<std::mutex> hold(SlotLock);
  for (;;) {
    for (std::size_t i = 0; i < CleanupSlotCount; ++i) {
      if (CleanupSlots[i].State.load() != SlotFree) continue;
      CleanupSlots[i].State.store(SlotClaimed);
      if (ClaimedSlots++ == 0) InstallCleanupHandler();
      return static_cast<int>(i);
    }
    SlotFreed.wait(hold);
  }
}

// Gives back a claimed slot; the last one out puts the previous handlers back.
void ReleaseCleanupSlot(int slot) {
  const std::lock_guard<std::mutex> hold(SlotLock);
  CleanupSlots[static_cast<std::size_t>(slot)].State.store(SlotFree);
  if (--ClaimedSlots == 0) RestorePreviousHandlers();
  SlotFreed.notify_one();
}

// Records the name just given to the file of `slot`: from here a signal
// removes it. Should the handler have looked already, the file goes now.
void ArmInterruptCleanup(int slot, const std::string& partial) {
  CleanupSlot& record = CleanupSlots[static_cast<std::size_t>(slot)];
  partial.copy(record.Name, partial.size());
  record.Name[partial.size()] = '\0';
  record.State.store(SlotNamed);
  if (ProcessEnding.load()) {
    unlink(partial.c_str());
    AwaitTheEnd();
  }
}

// After the named file is renamed or removed.
void DisarmInterruptCleanup(int slot) {
  int named = SlotNamed;
  if (!CleanupSlots[static_cast<std::size_t>(slot)].State.compare_exchange_strong(named, SlotClaimed)) {
    AwaitTheEnd();  // the handler has taken the slot: the process is ending
  }
  ReleaseCleanupSlot(slot);
}

// --- The new file ------------------------------------------------------------------

// A hidden name beside the target that no file has yet, tried in turn.
std::string PartialName(const std::string& folder, unsigned attempt) {
  static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const uint64_t mixed = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 20) ^ attempt;
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(mixed >> (8 * i));
  }
  std::string name = folder + "/.velmora-page-";
  for (const unsigned char byte : random) name += Letters[byte % (sizeof Letters - 1)];
  return name;
}

bool OpenUnnamed(Replacement& file, const std::string& folder, mode_t mode) {
#ifdef O_TMPFILE
  file.Descriptor = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (file.Descriptor >= 0) file.Kind = PartialKind::Unnamed;
  return file.Descriptor >= 0;
#else
  (void)file, (void)folder, (void)mode;
  return false;
#endif
}

bool OpenNamed(Replacement& file, const std::string& folder, ReplaceFailure& failure) {
  std::string partial = folder + "/.velmora-page-XXXXXX";
  if (partial.size() >= CleanupNameBytes) {
    failure = {ReplaceStep::Create, ENAMETOOLONG, nullptr};
    return false;
  }
  const sigset_t previous = HoldCleanupSignals();
  const int slot = ClaimCleanupSlot();
  file.Descriptor = mkostemp(partial.data(), O_CLOEXEC);
  const int error = errno;
  if (file.Descriptor >= 0) {
    file.Kind = PartialKind::Named;
    file.Partial = std::move(partial);
    file.CleanupSlot = slot;
    ArmInterruptCleanup(slot, file.Partial);
  } else {
    ReleaseCleanupSlot(slot);
  }
  ReleaseCleanupSignals(previous);
  if (file.Descriptor < 0) failure = {ReplaceStep::Create, error, nullptr};
  return file.Descriptor >= 0;
}

// Links the unnamed file to `name`; false with errno set when it cannot.
bool LinkUnnamed(int descriptor, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  // Without /proc, the descriptor itself (this needs CAP_DAC_READ_SEARCH).
  return errno == ENOENT && linkat(descriptor, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Gives the complete unnamed file a hidden name beside the target, so that
// rename can put it in place over an earlier file in one step.
bool NameUnnamed(Replacement& file, ReplaceFailure& failure) {
  const std::string folder = DirectoryOf(file.Target);
  int error = EEXIST;
  for (unsigned attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    std::string partial = PartialName(folder, attempt);
    if (partial.size() >= CleanupNameBytes) {
      error = ENAMETOOLONG;
      break;
    }
    const sigset_t previous = HoldCleanupSignals();
    const int slot = ClaimCleanupSlot();
    const bool linked = LinkUnnamed(file.Descriptor, partial);
    error = linked ? 0 : errno;
    if (linked) {
      file.Kind = PartialKind::Named;
      file.Partial = std::move(partial);
      file.CleanupSlot = slot;
      ArmInterruptCleanup(slot, file.Partial);
    } else {
      ReleaseCleanupSlot(slot);
    }
    ReleaseCleanupSignals(previous);
  }
  if (error != 0) failure = {ReplaceStep::Write, error, nullptr};
  return error == 0;
}

// Cuts the file to `length` bytes, giving back any room set aside beyond.
// Only room is at stake, never content, so a failure is let pass.
void CutFileTo(int descriptor, uint64_t length) {
  const int result = ftruncate(descriptor, static_cast<off_t>(length));
  (void)result;
}

}  // namespace

// --- The primitives ---------------------------------------------------------------

Replacement* NewReplacement() { return new Replacement; }

void DeleteReplacement(Replacement* file) { delete file; }

bool FindReplaceTarget(Replacement& file, const std::u16string& path, ReplaceFailure& failure) {
  return ResolveTarget(Utf8FromWide(path), file.Target, failure);
}

bool CheckReplaceable(Replacement& file, ReplaceFailure& failure) {
  return CheckTargetFile(file.Target, file.Mode, failure);
}

bool CreatePartial(Replacement& file, ReplaceFailure& failure) {
  const std::string folder = DirectoryOf(file.Target);
  // Where the file system refuses unnamed files, the named way; its own
  // failure is the one reported.
  if (!(file.AllowUnnamed && OpenUnnamed(file, folder, file.Mode)) && !OpenNamed(file, folder, failure)) return false;
  if (fchmod(file.Descriptor, file.Mode) != 0) {
    failure = {ReplaceStep::Create, errno, nullptr};
    return false;
  }
  return true;
}

void ReservePartialRoom(Replacement& file, uint64_t count) {
#ifdef __linux__
  // The room is set aside past the end of the file, which stays as long as
  // what has been written: a file cut short by a failure never shows the
  // reserved room as content. On ext4 this spares each written block its
  // own allocation, a sixth of the time a large page takes to write.
  if (fallocate(file.Descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(count)) == 0) {
    file.Reserved = count;
  } else {
    // A file system that ran out of room half way may keep what it found;
    // the file is still empty, and cutting it to nothing gives that back.
    CutFileTo(file.Descriptor, 0);
  }
#else
  (void)file;
  (void)count;
#endif
}

bool WritePartialBytes(Replacement& file, const char* bytes, std::size_t count, std::size_t& written,
                       ReplaceFailure& failure) {
  ssize_t result = 0;
  do {
    result = write(file.Descriptor, bytes, count);
  } while (result < 0 && errno == EINTR);
  if (result <= 0) {
    failure = {ReplaceStep::Write, result < 0 ? errno : EIO, nullptr};
    return false;
  }
  written = static_cast<std::size_t>(result);
  file.Written += written;
  return true;
}

bool CompletePartial(Replacement& file, ReplaceFailure& failure) {
  // Room set aside beyond the file's end would stay allocated to it for
  // good; cutting the file at its own length gives it back. Failing to is
  // no fault of the file, which is complete.
  if (file.Reserved > file.Written) CutFileTo(file.Descriptor, file.Written);
  return file.Kind == PartialKind::Named || NameUnnamed(file, failure);
}

bool PutPartialInPlace(Replacement& file, ReplaceFailure& failure) {
  const int descriptor = file.Descriptor;
  file.Descriptor = -1;
  if (close(descriptor) != 0 || rename(file.Partial.c_str(), file.Target.c_str()) != 0) {
    failure = {ReplaceStep::Write, errno, nullptr};
    return false;
  }
  DisarmInterruptCleanup(file.CleanupSlot);
  file.CleanupSlot = -1;
  file.Partial.clear();
  return true;
}

void RemovePartial(Replacement& file) {
  if (file.Descriptor >= 0) close(file.Descriptor);
  file.Descriptor = -1;
  if (!file.Partial.empty()) {
    unlink(file.Partial.c_str());
    DisarmInterruptCleanup(file.CleanupSlot);
    file.CleanupSlot = -1;
    file.Partial.clear();
  }
}
