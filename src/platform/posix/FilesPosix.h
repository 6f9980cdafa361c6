#pragma once
// The POSIX side's file paths and its primitives for replacing a file (see
// src/platform/ReplaceFile.h), open to its tests.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/ReplaceFile.h"

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path);

// How the new file is held while it is written.
enum class PartialKind {
  Unnamed,  // an O_TMPFILE file: the kernel frees it however the process ends
  Named,    // a hidden .velmora-page-XXXXXX file, removed on a failure and on
            // SIGINT, SIGTERM and SIGHUP
};

// One file being replaced, the POSIX side's record of the steps in
// src/platform/ReplaceFile.h.
struct Replacement {
  std::string Target;    // where the finished file goes
  std::string Partial;   // the hidden name, while the file has one
  int CleanupSlot = -1;  // while it has one: the record a signal's cleanup reads
  PartialKind Kind = PartialKind::Unnamed;
  int Descriptor = -1;
  mode_t Mode = 0;        // the old file's, or what the umask allows a new one
  uint64_t Written = 0;   // bytes so far
  uint64_t Reserved = 0;  // bytes set aside by ReservePartialRoom
  // False takes the named way at once, as on a file system that refuses
  // unnamed files; the tests use it.
  bool AllowUnnamed = true;
};
