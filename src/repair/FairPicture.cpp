// The repaired picture's name, pixels and BMP bytes.

#include "repair/FairPicture.h"

#include <new>

namespace {

constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t FileHeaderBytes = 14;
constexpr uint32_t InfoHeaderBytes = 40;

void PutLe(std::string& bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

bool ConfirmFair(const PictureCells& cells, const SolveResult& verdict, FairnessRule rule) {
  if (verdict.Outcome != Verdict::Unique) return false;
  if (rule == FairnessRule::LineLogicAlone && !verdict.LineLogicAlone) return false;
  return verdict.First == cells.Values;
}

std::string FairPicturePath(const std::string& picturePath) {
  const std::size_t slash = picturePath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = picturePath.rfind('.');
  // A leading dot (".bmp", a hidden file's name) is part of the name.
  if (dot == std::string::npos || dot <= nameStart) return picturePath + "-fair.bmp";
  return picturePath.substr(0, dot) + "-fair" + picturePath.substr(dot);
}

PixelGrid RepaintChangedCells(const PixelGrid& pixels, const PictureCells& cells, std::span<const int32_t> changed) {
  if (cells.Width != pixels.Width || cells.Height != pixels.Height || cells.Values.size() != pixels.Values.size()) {
    FailIndex();
  }
  PixelGrid repainted = pixels;
  for (const int32_t cell : changed) {
    CheckedAt(repainted.Values, cell) = CheckedAt(cells.Values, cell) == Cell::Filled ? Black : White;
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

bool FairPictureBytes(const PixelGrid& pixels, const RepairResult& repair, std::string& bytes) {
  const PixelGrid repainted = RepaintChangedCells(pixels, repair.Cells, repair.Changed);
  for (std::size_t i = 0; i < repainted.Values.size(); ++i) {
    if (IsFilledPixel(repainted.Values[i]) != (repair.Cells.Values[i] == Cell::Filled)) {
      FailRun(u"internal error: the repaired picture's cells are not the repair");
    }
  }
  return EncodeBmp24(repainted, bytes);
}
