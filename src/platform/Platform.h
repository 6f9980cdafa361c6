#pragma once
// The narrow seam between the stages and the operating system. The stages
// include this header and src/platform/Gdi.h only; the build links exactly
// one side: src/platform/posix or src/platform/win32.
//
// Text is wide (UTF-16) on this side of the seam. Each side converts at the
// edge: to the ANSI code page for settings calls and the page, to whatever
// the file system takes for paths.
//
// Each section below is one service, defined on each side in a file of the
// same name: the section "Search" in posix/SearchPosix.cpp and
// win32/SearchWin32.cpp, and so on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/FailRun.h"

// --- Run -------------------------------------------------------------------

// The argument text: everything on the command line after the program's own
// name and the blanks that follow it, exactly as received.
std::u16string GetArgumentText();

// --- Search ----------------------------------------------------------------

// The directory search used as the existence test: true when `pattern`
// names at least one plain file (not a directory, not hidden, not a system
// file). `*` and `?` in the last path component are wildcards.
bool SearchFileExists(const std::u16string& pattern);

// --- Messages --------------------------------------------------------------

// Shows one of the program's two messages (caption velmora, OK button only).
void ShowMessage(const std::u16string& text);

// The end of a failed run: shows the standard error report `report` and
// ends the process with FailRunExitStatus. FailRun (src/core) calls it
// through the RunEnding that each program's entry point hands in at
// start-up: SetRunEnding({EndRunWithReport, DescribeSystemError}).
[[noreturn]] void EndRunWithReport(const std::u16string& report);

// --- SystemError -----------------------------------------------------------

// The system's own words for an error number of the platform (errno on
// POSIX, a Windows error code on Windows); the other half of the RunEnding,
// which puts them in FailRun's report.
std::u16string DescribeSystemError(int error);

// --- Settings --------------------------------------------------------------

// The directory that holds the running program's executable file, and the
// separator that the settings path puts between it and the file name.
std::u16string GetProgramDirectory();
char16_t GetPathSeparator();

// GetPrivateProfileStringA: section, key, default and the value in the ANSI
// code page; at most `bufferSize` − 1 bytes of value, then a NUL, go into
// `buffer`, and nothing after that NUL is touched. The path stays wide up to
// the edge, where each side hands it to the system in the form it takes.
void GetProfileStringAnsi(const std::string& section, const std::string& key, const std::string& defaultValue,
                          char* buffer, int32_t bufferSize, const std::u16string& filePath);

// --- Text ------------------------------------------------------------------

// Wide text to the ANSI code page (code page 932 where the system has none);
// a character the code page cannot hold becomes "?".
std::string ToAnsi(std::u16string_view text);

// ANSI code page bytes to wide text.
std::u16string FromAnsi(std::string_view bytes);

// --- Files: paths ------------------------------------------------------------

// Where the file name, the last component of `path`, starts: just after its
// last path separator ("/" on Linux; "\\" or "/" on Windows, or a drive's
// "C:" when the path has no separator), or 0 when it has none.
std::size_t FindFileNameStart(std::u16string_view path);

// True when both paths name one existing file, however spelled: links
// followed, and on Windows letter case ignored. The file's identity decides,
// not the text.
bool IsSameFile(const std::u16string& first, const std::u16string& second);

// What tells one existing file (or folder) from every other, the same for
// each of its names, as IsSameFile compares them: the device or volume and
// the file's number on it. False when `path` names nothing that exists.
struct FileIdentity {
  uint64_t Volume = 0;
  uint64_t Number = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
bool FindFileIdentity(const std::u16string& path, FileIdentity& identity);

// --- Files: replacing a file --------------------------------------------------
//
// The page and velmora-check's .non files are written by one policy. The new
// file is written beside the old one where no one sees it, and takes the old
// one's place, in one step, only when it is complete: a run that fails or is
// interrupted, by any means, leaves any earlier file as it was and nothing
// else behind. A link at the path is followed only where the kernel's own rule
// for links in shared folders would follow it (POSIX); an existing file must
// be one that opening for output would accept (not a directory, not
// read-only).

// A page being written. Nothing is visible at the page path until
// ClosePageFile succeeds. Every failure ends the run through FailRun.
struct PageFile;
PageFile* OpenPageFile(const std::u16string& path);
// Sets room for about `count` bytes aside before the page is written, so the
// file system finds it in one step rather than a block at a time as the page
// grows. Only a hint: the page may end up shorter or longer, room beyond its
// end is given back when it is closed, and where no room can be set aside
// the page is written as it would have been without.
void ReservePageBytes(PageFile* file, uint64_t count);
void WritePageBytes(PageFile* file, const char* bytes, std::size_t count);
void ClosePageFile(PageFile* file);

// Replaces the file at `path` with `bytes` by the same policy, for a run that
// goes on after a failure: the empty text when the file was written,
// otherwise why not, in words for the user.
std::u16string ReplaceFileBytes(const std::u16string& path, std::string_view bytes);

// --- InputFile ----------------------------------------------------------------
//
// velmora-check's input files, opened without ever waiting: a named pipe or
// a device is refused at once, never read from nor waited on. What a file is
// and how large it is are asked of the opened file, not of its path, so the
// file read is the file looked at, whatever is renamed over the path
// meanwhile.

// Why an input file cannot be used.
enum class InputFileFault {
  None,
  CannotOpen,  // the system refused to open it (missing, no permission...)
  Folder,
  NamedPipe,
  Device,
  OtherKind,   // another kind of file that is not a regular one (a socket)
  TooLarge,    // more bytes than the reader allows
  CannotRead,  // opened, but reading it failed
};

struct InputFileFailure {
  InputFileFault Fault = InputFileFault::None;
  // The system's own words, for CannotOpen and CannotRead.
  std::u16string Reason;
};

// Reads the regular file at `path` whole into `bytes`, at most `maxBytes`
// of them. False, with `failure` saying why, when it cannot.
bool ReadInputFile(const std::u16string& path, uint64_t maxBytes, std::string& bytes, InputFileFailure& failure);

// Opens the file at `path` the same way and closes it again: true when it is
// a regular file that can be opened for reading.
bool ProbeInputFile(const std::u16string& path, InputFileFailure& failure);

// Reads the start of the regular file at `path`, opened the same way: its
// first min(size, maxBytes) bytes into `bytes` (a longer file is no
// failure). False, with `failure` saying why, when it cannot.
bool ReadInputFileStart(const std::u16string& path, uint64_t maxBytes, std::string& bytes, InputFileFailure& failure);
