#include "check/CheckInput.h"

#include "check/CheckReport.h"
#include "check/ClueText.h"
#include "check/MessageText.h"
#include "core/Utf.h"
#include "image/LoadBitmapGrid.h"
#include "puzzle/ThresholdCells.h"

namespace {

// "64 MB" for 64 << 20.
std::string MegabytesText(uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// The system's reason, on one line.
std::string ReasonText(const InputFileFailure& failure) { return OneLine(Utf8FromWide(failure.Reason)); }

}  // namespace

std::string DescribeInputFailure(const InputFileFailure& failure, uint64_t maxBytes) {
  switch (failure.Fault) {
    case InputFileFault::None: break;
    case InputFileFault::CannotOpen: return "cannot open: " + ReasonText(failure);
    case InputFileFault::Folder: return "is a folder, not a file";
    case InputFileFault::NamedPipe: return "is a named pipe, not a regular file";
    case InputFileFault::Device: return "is a device, not a regular file";
    case InputFileFault::OtherKind: return "is not a regular file";
    case InputFileFault::TooLarge:
      return "is larger than " + MegabytesText(maxBytes) + ", more than a clue file may be";
    case InputFileFault::CannotRead: return "cannot read: " + ReasonText(failure);
  }
  return "cannot read";
}

bool ReadPicture(const std::string& path, PixelGrid& pixels) {
  // Looked at first, so that a folder, a missing file or one without
  // permission is named as such, and a named pipe or a device never reaches
  // the picture reader.
  const std::u16string widePath = WideFromUtf8(path);
  InputFileFailure failure;
  if (!ProbeInputFile(widePath, failure)) {
    PrintFileError(path, DescribeInputFailure(failure, 0));
    return false;
  }
  if (!LoadBitmapGrid(widePath, pixels)) {
    PrintFileError(path, NotAPictureMessage);
    return false;
  }
  return true;
}

PictureCells CellsOfPicture(const PixelGrid& pixels) {
  CellGrid cells;
  ThresholdCells(pixels, cells);
  return CellsFromGrid(cells);
}

bool ReadClueText(const std::string& path, std::string& text) {
  InputFileFailure failure;
  if (!ReadInputFile(WideFromUtf8(path), ClueFileMaxBytes, text, failure)) {
    PrintFileError(path, DescribeInputFailure(failure, ClueFileMaxBytes));
    return false;
  }
  return true;
}
