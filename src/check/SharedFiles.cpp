#include "check/SharedFiles.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "check/CheckInput.h"
#include "check/ClueFile.h"
#include "check/NonFile.h"
#include "core/Utf.h"
#include "platform/Platform.h"
#include "repair/FairPicture.h"

namespace {

std::string IdentityText(const FileIdentity& identity) {
  return std::to_string(identity.Volume) + ":" + std::to_string(identity.Number);
}

std::string AsciiLowerCase(std::u16string_view text) {
  std::string lower = Utf8FromWide(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// One file of the batch touching one file: which, and whether it writes.
struct Touch {
  std::size_t File = 0;
  bool Writes = false;
};

// The files before it each touch must wait for, given all touches of one
// file in the order of the batch: a write waits for the last write and the
// reads since; a read waits for the last write.
void AddWaits(const std::vector<Touch>& touches, std::vector<std::vector<std::size_t>>& waitFor) {
  std::vector<std::size_t> readsSinceWrite;
  std::optional<std::size_t> lastWrite;
  const auto wait = [&](std::size_t file, std::size_t earlier) {
    if (earlier != file) waitFor[file].push_back(earlier);
  };
  for (const Touch& touch : touches) {
    if (lastWrite) wait(touch.File, *lastWrite);
    if (!touch.Writes) {
      readsSinceWrite.push_back(touch.File);
      continue;
    }
    for (const std::size_t reader : readsSinceWrite) wait(touch.File, reader);
    readsSinceWrite.clear();
    lastWrite = touch.File;
  }
}

}  // namespace

FilesOfCheck FilesCheckTouches(const std::string& path, const CheckOptions& options) {
  FilesOfCheck files;
  files.Read = path;
  // A .non file is never written over itself; a clue file is never repaired.
  if (options.WriteNonFiles && !IsNonFile(path)) files.Written.push_back(NonFilePath(path));
  if (options.Repair && !IsClueFile(path)) {
    const std::string fairPath = options.OutputPath ? *options.OutputPath : FairPicturePath(path);
    files.Written.push_back(fairPath);
    files.Written.push_back(ChangesPicturePath(fairPath));
    if (options.KeepMask) files.AlsoRead.push_back(*options.KeepMask);
  }
  return files;
}

std::vector<std::string> SharedFileNames(const std::string& path) {
  std::vector<std::string> names = {"path " + path};
  const std::u16string widePath = WideFromUtf8(path);
  FileIdentity identity;
  if (FindFileIdentity(widePath, identity)) names.push_back("file " + IdentityText(identity));
  // The folder as "FOLDER." (".", "dir/.", "C:."), which names it whatever
  // the path's form.
  const std::size_t nameStart = FindFileNameStart(widePath);
  const std::u16string folder = widePath.substr(0, nameStart) + u".";
  if (FindFileIdentity(folder, identity)) {
    names.push_back("in " + IdentityText(identity) + " " +
                    AsciiLowerCase(std::u16string_view(widePath).substr(nameStart)));
  }
  return names;
}

std::vector<std::vector<std::size_t>> FilesToWaitFor(const CheckOptions& options) {
  // Every touch of every name, in the order of the batch (a file's reads
  // before its writes).
  std::map<std::string, std::vector<Touch>> touches;
  for (std::size_t i = 0; i < options.Pictures.size(); ++i) {
    const FilesOfCheck files = FilesCheckTouches(options.Pictures[i], options);
    for (const std::string& name : SharedFileNames(files.Read)) touches[name].push_back({i, false});
    for (const std::string& read : files.AlsoRead) {
      for (const std::string& name : SharedFileNames(read)) touches[name].push_back({i, false});
    }
    for (const std::string& written : files.Written) {
      for (const std::string& name : SharedFileNames(written)) touches[name].push_back({i, true});
    }
  }
  std::vector<std::vector<std::size_t>> waitFor(options.Pictures.size());
  for (const auto& [name, list] : touches) AddWaits(list, waitFor);
  for (std::vector<std::size_t>& earlier : waitFor) {
    std::sort(earlier.begin(), earlier.end());
    earlier.erase(std::unique(earlier.begin(), earlier.end()), earlier.end());
  }
  return waitFor;
}
