#pragma once
// A scoped temporary folder for tests that write files, and small file
// helpers around it.

#include <cstdint>
#include <string>
#include <vector>

struct TempDir {
  std::string Path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return Path + "/" + name; }
};

void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> ListFolder(const std::string& path);
