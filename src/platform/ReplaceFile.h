#pragma once
// How a file is replaced, the policy of "Files: replacing a file" in
// src/platform/Platform.h: its steps are written once, in ReplaceFile.cpp,
// which every side compiles, over the primitives below, which each side
// defines in its Files file (posix/FilesPosix.cpp, win32/FilesWin32.cpp)
// with its own system calls. Private to src/platform and its tests.

#include <cstddef>
#include <cstdint>
#include <string>

// What went wrong: the step, the system's error number (errno, a Windows
// error code), and for a refusal that has no error number of its own (a
// link another user planted, on POSIX) a report text in its place.
enum class ReplaceStep { Create, Write };
struct ReplaceFailure {
  ReplaceStep Step = ReplaceStep::Create;
  int Error = 0;
  const char16_t* Report = nullptr;
};

// One file being replaced, each side's own record: the target in the
// system's form, the new file's handle and, while it has one, its name.
struct Replacement;

// --- The steps (ReplaceFile.cpp) ---------------------------------------------
//
// Begin, Write and Commit return false with `failure` filled on a failure,
// after which the caller calls Abandon.

// Finds the target, checks that an existing file there may be replaced, and
// makes the new file beside it.
bool BeginReplacement(Replacement& file, const std::u16string& path, ReplaceFailure& failure);
// Sets room for about `count` bytes aside: only a hint, never a failure.
void ReserveReplacementBytes(Replacement& file, uint64_t count);
bool WriteReplacement(Replacement& file, const char* bytes, std::size_t count, ReplaceFailure& failure);
// Puts the complete new file in the target's place, in one step.
bool CommitReplacement(Replacement& file, ReplaceFailure& failure);
// Removes whatever of the new file exists; the old file stays as it was.
void AbandonReplacement(Replacement& file);

// --- The primitives: each side defines these ---------------------------------

// A record for one replacement, and its end once the replacement is
// committed or abandoned.
Replacement* NewReplacement();
void DeleteReplacement(Replacement* file);

// Where the finished file goes, in the system's form: the path itself, or
// on POSIX the file its links lead to, each link followed only where the
// kernel's own rule would follow it.
bool FindReplaceTarget(Replacement& file, const std::u16string& path, ReplaceFailure& failure);

// An existing target must be one that opening for output would accept: not
// a directory, not read-only. A missing one is new.
bool CheckReplaceable(Replacement& file, ReplaceFailure& failure);

// The new, empty file in the target's folder, where no one sees it as the
// target, removed by the system itself however the process ends wherever
// the system allows.
bool CreatePartial(Replacement& file, ReplaceFailure& failure);

// Sets room for `count` bytes aside (0 < count <= INT64_MAX) where the
// system can; never content, never a failure.
void ReservePartialRoom(Replacement& file, uint64_t count);

// Writes at least one of the `count` (> 0) bytes; how many in `written`.
bool WritePartialBytes(Replacement& file, const char* bytes, std::size_t count, std::size_t& written,
                       ReplaceFailure& failure);

// Makes the complete new file ready to take the target's place: room set
// aside beyond its end given back, and a file the system would remove by
// itself made one that stays (a name for a POSIX unnamed file, the deletion
// mark taken off on Windows).
bool CompletePartial(Replacement& file, ReplaceFailure& failure);

// Closes the new file and renames it over the target, in one step.
bool PutPartialInPlace(Replacement& file, ReplaceFailure& failure);

// Closes and removes whatever of the new file exists.
void RemovePartial(Replacement& file);
