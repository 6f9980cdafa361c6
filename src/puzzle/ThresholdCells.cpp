#include "puzzle/ThresholdCells.h"

void ThresholdCells(const PixelGrid& pixels, CellGrid& cells) {
  CellGrid fresh;
  fresh.Width = pixels.Width;
  fresh.Height = pixels.Height;
  ReserveGrid(fresh.Values, fresh.Width, fresh.Height);

  // Each cell depends on its own pixel alone, so the grids are walked in the
  // order they lie in memory.
  for (int32_t y = 0; y < pixels.Height; ++y) {
    const std::span<const uint32_t> pixelRow = GridRow(pixels, y);
    const std::span<int32_t> cellRow = AppendGridRow(fresh.Values, fresh.Width);
    for (std::size_t x = 0; x < pixelRow.size(); ++x) {
      cellRow[x] = IsFilledPixel(pixelRow[x]) ? FilledCellValue : EmptyCellValue;
    }
  }
  cells = std::move(fresh);
}
