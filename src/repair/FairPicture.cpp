// The repaired picture's name, pixels and BMP bytes.

#include "repair/FairPicture.h"

#include <algorithm>
#include <array>
#include <new>
#include <unordered_map>
#include <utility>

namespace {

constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;

// `path` with `suffix` put before the extension of its last component, or
// with `suffix` and ".bmp" added to a name without one.
std::string PathWithSuffix(const std::string& path, const std::string& suffix) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A leading dot (".bmp", a hidden file's name) is part of the name.
  if (dot == std::string::npos || dot <= nameStart) return path + suffix + ".bmp";
  return path.substr(0, dot) + suffix + path.substr(dot);
}

uint32_t ColourSum(uint32_t colour) { return ((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF); }

// Where a changed cell's colour comes from: the picture as it was, which
// cells change, and the picture's most common colours, counted once when
// first asked for.
struct ColourSource {
  const PixelGrid& Pixels;
  std::vector<uint8_t> IsChanged;
  std::span<const uint32_t> Palette;
  std::optional<std::optional<uint32_t>> Common[2];  // [filled]
};

// The most common colour among the unchanged neighbours of `cell` that read
// as `filled`; the first met wins a tie.
std::optional<uint32_t> NeighbourColour(const ColourSource& source, int32_t cell, bool filled) {
  const PixelGrid& pixels = source.Pixels;
  const int32_t x = cell % pixels.Width;
  const int32_t y = cell / pixels.Width;
  std::array<std::pair<uint32_t, int>, 8> counts{};
  std::size_t found = 0;
  for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
    for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
      if ((nx == x && ny == y) || nx < 0 || ny < 0 || nx >= pixels.Width || ny >= pixels.Height) continue;
      // Inside the picture, whose size PaintChangedCells checked.
      const std::size_t at = ToSize(ny) * ToSize(pixels.Width) + ToSize(nx);
      const uint32_t colour = pixels.Values[at];
      if (source.IsChanged[at] != 0 || IsFilledPixel(colour) != filled) continue;
      std::size_t i = 0;
      while (i < found && counts[i].first != colour) ++i;
      if (i == found) counts[found++] = {colour, 0};
      ++counts[i].second;
    }
  }
  if (found == 0) return std::nullopt;
  std::size_t best = 0;
  for (std::size_t i = 1; i < found; ++i) {
    if (counts[i].second > counts[best].second) best = i;
  }
  return counts[best].first;
}

// The most common colour of the whole picture that reads as `filled`; the
// lower value wins a tie.
std::optional<uint32_t> CommonColour(const PixelGrid& pixels, bool filled) {
  std::unordered_map<uint32_t, int64_t> counts;
  for (const uint32_t colour : pixels.Values) {
    if (IsFilledPixel(colour) == filled) ++counts[colour];
  }
  std::optional<uint32_t> best;
  int64_t bestCount = 0;
  for (const auto& [colour, count] : counts) {
    if (count > bestCount || (count == bestCount && best && colour < *best)) {
      best = colour;
      bestCount = count;
    }
  }
  return best;
}

// The last resort: black or white, or with a palette its darkest filled or
// lightest empty entry.
std::optional<uint32_t> PlainColour(std::span<const uint32_t> palette, bool filled) {
  if (palette.empty()) return filled ? Black : White;
  std::optional<uint32_t> best;
  for (const uint32_t colour : palette) {
    if (IsFilledPixel(colour) != filled) continue;
    if (!best || (filled ? ColourSum(colour) < ColourSum(*best) : ColourSum(colour) > ColourSum(*best))) {
      best = colour;
    }
  }
  return best;
}

std::optional<uint32_t> ChangedCellColour(ColourSource& source, int32_t cell, bool filled) {
  if (const auto colour = NeighbourColour(source, cell, filled)) return colour;
  std::optional<std::optional<uint32_t>>& common = source.Common[filled ? 1 : 0];
  if (!common) common = CommonColour(source.Pixels, filled);
  if (*common) return *common;
  return PlainColour(source.Palette, filled);
}

// Half way to white, each channel.
uint32_t Faded(uint32_t colour) {
  uint32_t faded = 0;
  for (int shift = 0; shift <= 16; shift += 8) faded |= ((((colour >> shift) & 0xFF) + 0xFF) / 2) << shift;
  return faded;
}

}  // namespace

bool ConfirmFair(const PictureCells& cells, const SolveResult& verdict, FairnessRule rule) {
  if (verdict.Outcome != Verdict::Unique) return false;
  if (rule == FairnessRule::LineLogicAlone && !verdict.LineLogicAlone) return false;
  return verdict.First == cells.Values;
}

std::string FairPicturePath(const std::string& picturePath) { return PathWithSuffix(picturePath, "-fair"); }

std::string ChangesPicturePath(const std::string& fairPath) { return PathWithSuffix(fairPath, "-changes"); }

bool PaintChangedCells(const PixelGrid& pixels, const PictureCells& cells, std::span<const int32_t> changed,
                       std::span<const uint32_t> palette, PixelGrid& painted) {
  if (cells.Width != pixels.Width || cells.Height != pixels.Height || cells.Values.size() != pixels.Values.size()) {
    FailIndex();
  }
  ColourSource source{pixels, std::vector<uint8_t>(pixels.Values.size(), 0), palette, {}};
  for (const int32_t cell : changed) CheckedAt(source.IsChanged, cell) = 1;
  PixelGrid fresh = pixels;
  for (const int32_t cell : changed) {
    const std::optional<uint32_t> colour =
        ChangedCellColour(source, cell, CheckedAt(cells.Values, cell) == Cell::Filled);
    if (!colour) return false;
    CheckedAt(fresh.Values, cell) = *colour;
  }
  painted = std::move(fresh);
  return true;
}

bool FairPictureFile(const PixelGrid& pixels, const RepairResult& repair, const BmpFormat& original, std::string& bytes,
                     PixelGrid& painted, uint16_t& written) {
  BmpFormat format = original;
  PixelGrid fresh;
  if (!PaintChangedCells(pixels, repair.Cells, repair.Changed, format.Palette, fresh)) {
    // The table has no colour that reads as the cell must: 24 bits hold any.
    format = BmpFormat{};
    if (!PaintChangedCells(pixels, repair.Cells, repair.Changed, {}, fresh)) FailIndex();
  }
  for (std::size_t i = 0; i < fresh.Values.size(); ++i) {
    if (IsFilledPixel(fresh.Values[i]) != (repair.Cells.Values[i] == Cell::Filled)) {
      FailRun(u"internal error: the repaired picture's cells are not the repair");
    }
  }
  if (!EncodeBmp(fresh, format, bytes, written)) return false;
  painted = std::move(fresh);
  return true;
}

int32_t ChangesImageScale(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 1;
  int64_t scale =
      std::min<int64_t>(ChangesImageMaxScale, std::max<int64_t>(1, (ChangesImageMinWidth + width - 1) / width));
  while (scale > 1 && int64_t{width} * scale * int64_t{height} * scale > ChangesImageMaxPixels) --scale;
  return static_cast<int32_t>(scale);
}

PixelGrid ChangesImage(const PixelGrid& painted, const PictureCells& cells, std::span<const int32_t> changed) {
  if (cells.Width != painted.Width || cells.Height != painted.Height || cells.Values.size() != painted.Values.size()) {
    FailIndex();
  }
  std::vector<uint32_t> shown(painted.Values.size());
  for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = Faded(painted.Values[i]);
  for (const int32_t cell : changed) {
    CheckedAt(shown, cell) =
        CheckedAt(cells.Values, cell) == Cell::Filled ? ChangedToFilledColour : ChangedToEmptyColour;
  }
  const int32_t scale = ChangesImageScale(painted.Width, painted.Height);
  PixelGrid image;
  image.Width = CheckedMul(painted.Width, scale);
  image.Height = CheckedMul(painted.Height, scale);
  ReserveGrid(image.Values, image.Width, image.Height);
  const std::size_t width = ToSize(painted.Width);
  for (int32_t y = 0; y < image.Height; ++y) {
    const std::span<const uint32_t> source =
        CheckedSlice(std::span<const uint32_t>(shown), ToSize(y / scale) * width, width);
    const std::span<uint32_t> row = AppendGridRow(image.Values, image.Width);
    for (std::size_t x = 0; x < row.size(); ++x) row[x] = source[x / ToSize(scale)];
  }
  return image;
}
