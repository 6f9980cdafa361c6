#include "repair/FairPicture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

namespace {

constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t FileHeaderBytes = 14;
constexpr uint32_t InfoHeaderBytes = 40;

void PutLe(std::string& bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The folder part of `path` ("." when it has none), for the file written
// beside it.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The mode a new file gets: read and write for all, less the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

int WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

std::string FairPicturePath(const std::string& picturePath) {
  const std::size_t slash = picturePath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = picturePath.rfind('.');
  // A leading dot (".bmp", a hidden file's name) is part of the name.
  if (dot == std::string::npos || dot <= nameStart) return picturePath + "-fair.bmp";
  return picturePath.substr(0, dot) + "-fair" + picturePath.substr(dot);
}

PixelGrid RepaintChangedCells(const PixelGrid& pixels, const CellGrid& cells, std::span<const int32_t> changed) {
  if (cells.Width != pixels.Width || cells.Height != pixels.Height || cells.Values.size() != pixels.Values.size()) {
    FailIndex();
  }
  PixelGrid repainted = pixels;
  for (const int32_t cell : changed) {
    CheckedAt(repainted.Values, cell) = CheckedAt(cells.Values, cell) == 1 ? Black : White;
  }
  return repainted;
}

bool EncodeBmp24(const PixelGrid& pixels, std::string& bytes) {
  if (pixels.Width <= 0 || pixels.Height <= 0) return false;
  if (ToSize(CheckedMul(pixels.Width, pixels.Height)) != pixels.Values.size()) FailIndex();
  const uint64_t rowBytes = (static_cast<uint64_t>(pixels.Width) * 3 + 3) / 4 * 4;
  const uint64_t pixelBytes = rowBytes * static_cast<uint64_t>(pixels.Height);
  const uint64_t fileBytes = FileHeaderBytes + InfoHeaderBytes + pixelBytes;
  if (fileBytes > MaxBmpFileBytes || fileBytes > bytes.max_size()) return false;

  std::string file;
  try {
    file.reserve(static_cast<std::size_t>(fileBytes));
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  }
  file += "BM";
  PutLe(file, static_cast<uint32_t>(fileBytes), 4);
  PutLe(file, 0, 4);  // reserved
  PutLe(file, FileHeaderBytes + InfoHeaderBytes, 4);
  PutLe(file, InfoHeaderBytes, 4);
  PutLe(file, static_cast<uint32_t>(pixels.Width), 4);
  PutLe(file, static_cast<uint32_t>(pixels.Height), 4);  // positive: bottom row first
  PutLe(file, 1, 2);                                     // planes
  PutLe(file, 24, 2);                                    // bits per pixel
  PutLe(file, 0, 4);                                     // BI_RGB
  PutLe(file, static_cast<uint32_t>(pixelBytes), 4);
  PutLe(file, 2835, 4);  // 72 dots per inch, as pixels per metre
  PutLe(file, 2835, 4);
  PutLe(file, 0, 4);  // colours used
  PutLe(file, 0, 4);  // colours important
  const std::size_t padding = static_cast<std::size_t>(rowBytes) - ToSize(pixels.Width) * 3;
  for (int32_t y = pixels.Height - 1; y >= 0; --y) {
    for (const uint32_t value : GridRow(pixels, y)) {
      file += static_cast<char>(value & 0xFF);          // blue
      file += static_cast<char>((value >> 8) & 0xFF);   // green
      file += static_cast<char>((value >> 16) & 0xFF);  // red
    }
    file.append(padding, '\0');
  }
  if (file.size() != fileBytes) FailIndex();
  bytes = std::move(file);
  return true;
}

int WriteFileBeside(const std::string& path, std::string_view bytes) {
  std::string partial = FolderOf(path) + "/.velmora-fair-XXXXXX";
  const int descriptor = mkostemp(partial.data(), O_CLOEXEC);
  if (descriptor < 0) return errno;
  int error = fchmod(descriptor, NewFileMode()) != 0 ? errno : 0;
  if (error == 0) error = WriteAll(descriptor, bytes);
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && rename(partial.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) unlink(partial.c_str());
  return error;
}
