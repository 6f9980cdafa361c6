#pragma once
// The POSIX side's file paths and its one policy for replacing a file (see
// "Files: replacing a file" in src/platform/Platform.h), open to its tests.

#include <cstdint>
#include <string>
#include <string_view>

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path);

// How the new file is held while it is written.
enum class PartialKind {
  Unnamed,  // an O_TMPFILE file: the kernel frees it however the process ends
  Named,    // a hidden .velmora-page-XXXXXX file, removed on a failure and on
            // SIGINT, SIGTERM and SIGHUP
};

// What went wrong: the step, the system's error number, and for a refusal
// that has no error number of its own (a link another user planted), a
// report text in its place.
enum class ReplaceStep { Create, Write };
struct ReplaceFailure {
  ReplaceStep Step = ReplaceStep::Create;
  int Error = 0;
  const char16_t* Report = nullptr;
};

// One file being replaced. Begin, Write and Commit return false with
// `failure` filled on a failure, after which the caller calls Abandon.
struct Replacement {
  std::string Target;   // where the finished file goes
  std::string Partial;  // the hidden name, while the file has one
  PartialKind Kind = PartialKind::Unnamed;
  int Descriptor = -1;
  uint64_t Written = 0;   // bytes so far
  uint64_t Reserved = 0;  // bytes set aside by ReserveReplacementBytes
};

// `allowUnnamed` false takes the named way at once, as on a file system
// that refuses unnamed files; the tests use it.
bool BeginReplacement(Replacement& file, const std::string& path, ReplaceFailure& failure, bool allowUnnamed = true);
void ReserveReplacementBytes(Replacement& file, uint64_t count);
bool WriteReplacement(Replacement& file, const char* bytes, std::size_t count, ReplaceFailure& failure);
bool CommitReplacement(Replacement& file, ReplaceFailure& failure);
// Removes whatever of the new file exists; the old file stays as it was.
void AbandonReplacement(Replacement& file);
