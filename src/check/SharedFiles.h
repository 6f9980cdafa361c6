#pragma once
// Files of a batch whose checks touch the same file: a picture given twice
// with --non or --repair, cat.bmp and cat.xml (both write cat.non), a .non
// file given after the picture that --non writes it from, a --keep mask
// that the repair of a picture before it writes. Such checks run
// one after the other, in the order given, so a batch checked several at a
// time reads and writes exactly what it would checked one at a time.

#include <cstddef>
#include <string>
#include <vector>

#include "check/CheckOptions.h"

// What the check of one file reads, and what it may write.
struct FilesOfCheck {
  std::string Read;
  std::vector<std::string> AlsoRead;  // the --keep mask of a repair
  std::vector<std::string> Written;
};
FilesOfCheck FilesCheckTouches(const std::string& path, const CheckOptions& options);

// The names under which `path` is known as a file: its text; where it
// exists, its identity (links followed); where its folder exists, the
// folder's identity and the file's name in ASCII lower case (two names
// that differ only in letter case may be one file). Two paths that share a
// name are taken for one file.
std::vector<std::string> SharedFileNames(const std::string& path);

// For each file of the batch options.Pictures, the files before it that
// must be done before it starts: those that write a file it reads or
// writes, or read a file it writes.
std::vector<std::vector<std::size_t>> FilesToWaitFor(const CheckOptions& options);
