#pragma once
// A small file system of the test's own: a tmpfs mounted on a fresh folder,
// for tests that fill a disk or count its free room exactly. Mounting needs
// the right to mount (root, here); without it Mounted() is false and the
// test skips with the reason.

#include <cstdint>
#include <string>

#include "support/TempDir.h"

struct TmpfsMount {
  explicit TmpfsMount(uint64_t sizeBytes);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool Mounted() const { return IsMounted; }
  std::string operator/(const std::string& name) const { return Folder / name; }
  // The room left on it, in bytes.
  uint64_t FreeBytes() const;
  // Fills what room is left with one file, `name`.
  void Fill(const std::string& name) const;
  // Mounts it again read-only, files and all; false when that fails.
  bool MakeReadOnly() const;

  TempDir Folder;
  bool IsMounted = false;
  std::string Reason;  // why it could not be mounted
};
