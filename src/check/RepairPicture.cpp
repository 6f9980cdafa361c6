#include "check/RepairPicture.h"

#include <chrono>
#include <cstdio>

#include "check/CheckInput.h"
#include "check/CheckReport.h"
#include "check/MessageText.h"
#include "core/Utf.h"
#include "platform/Platform.h"
#include "repair/FairPicture.h"
#include "solver/Clues.h"

namespace {

constexpr int ExitFair = 0;
constexpr int ExitNotFair = 1;
constexpr int ExitCannotRepair = 2;

std::chrono::steady_clock::time_point DeadlineAfter(double seconds) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// Writes the repaired picture beside the original; returns the exit status.
int WriteFairPicture(const std::string& picturePath, const std::string& fairPath, const PixelGrid& pixels,
                     const RepairResult& result) {
  std::string bytes;
  if (!FairPictureBytes(pixels, result, bytes)) {
    PrintCheckError("cannot write " + ShownName(fairPath) + ": the picture is too large for a 24-bit BMP file");
    return ExitCannotRepair;
  }
  // Written as pages are: beside, in place of an earlier file only when
  // complete. A -fair name that leads to the picture itself (a link) must
  // not replace the original.
  const std::u16string wideFairPath = WideFromUtf8(fairPath);
  if (IsSameFile(wideFairPath, WideFromUtf8(picturePath))) {
    PrintCheckError("cannot write " + ShownName(fairPath) + ": it is the picture itself");
    return ExitCannotRepair;
  }
  const std::u16string failure = ReplaceFileBytes(wideFairPath, bytes);
  if (!failure.empty()) {
    PrintCheckError("cannot write " + ShownName(fairPath) + ": " + OneLine(EnglishWords(Utf8FromWide(failure))));
    return ExitCannotRepair;
  }
  return ExitFair;
}

}  // namespace

std::string FormatRepairLine(const std::string& name, int32_t width, const RepairResult& result,
                             double timeLimitSeconds) {
  std::string line = ShownName(name) + ": repair: ";
  switch (result.Outcome) {
    case RepairOutcome::AlreadyFair: line += "already fair, nothing changed"; break;
    case RepairOutcome::Repaired: {
      const std::size_t count = result.Changed.size();
      line += "changed " + std::to_string(count) + (count == 1 ? " cell" : " cells");
      if (result.CutShort) {
        line += " (the time limit of " + FormatSeconds(timeLimitSeconds) + " s came before fewer changes were tried)";
      }
      line += ": ";
      for (std::size_t i = 0; i < count; ++i) {
        const int32_t cell = result.Changed[i];
        if (i > 0) line += "; ";
        line += "row " + std::to_string(cell / width + 1) + ", column " + std::to_string(cell % width + 1) +
                (CheckedAt(result.Cells.Values, cell) == Cell::Filled ? " to filled" : " to empty");
      }
      break;
    }
    case RepairOutcome::TimedOut:
      line +=
          "no fair picture found within the time limit of " + FormatSeconds(timeLimitSeconds) + " s; nothing written";
      break;
    case RepairOutcome::NotFound: line += "no fair picture found; nothing written"; break;
    case RepairOutcome::OverChangeLimit:
      line += "no fair picture found within the allowed number of changes; nothing written";
      break;
  }
  line += '\n';
  return line;
}

std::string FormatChangedGrid(const PictureCells& cells, const std::vector<int32_t>& changed) {
  std::vector<uint8_t> isChanged(cells.Values.size(), 0);
  for (const int32_t cell : changed) CheckedAt(isChanged, cell) = 1;
  std::string text = "  (# filled, . empty, * changed to filled, o changed to empty)\n";
  for (int32_t y = 0; y < cells.Height; ++y) {
    text += "  ";
    const std::span<const Cell> row = GridRow(cells, y);
    for (std::size_t x = 0; x < row.size(); ++x) {
      const bool changedHere = isChanged[ToSize(y) * ToSize(cells.Width) + x] != 0;
      if (row[x] == Cell::Filled) {
        text += changedHere ? '*' : '#';
      } else {
        text += changedHere ? 'o' : '.';
      }
    }
    text += '\n';
  }
  return text;
}

int RepairPicture(const std::string& path, const CheckOptions& options) {
  PixelGrid pixels;
  if (!ReadPicture(path, pixels)) return ExitCannotRepair;
  const PictureCells cells = CellsOfPicture(pixels);

  RepairOptions repairOptions;
  repairOptions.Rule = options.RepairLineLogic ? FairnessRule::LineLogicAlone : FairnessRule::Unique;
  repairOptions.Deadline = DeadlineAfter(options.TimeLimitSeconds);
  const RepairResult result = RepairCells(cells, repairOptions);
  PrintOutput(FormatRepairLine(path, cells.Width, result, options.TimeLimitSeconds));
  if (result.Outcome == RepairOutcome::AlreadyFair) return ExitFair;
  if (result.Outcome != RepairOutcome::Repaired) return ExitNotFair;

  // The new picture's verdict, as velmora-check gives it for the new file.
  SolveOptions solveOptions;
  solveOptions.Deadline = DeadlineAfter(options.TimeLimitSeconds);
  const SolveResult verdict = SolvePuzzle(CluesFromCells(result.Cells), solveOptions);
  const std::string fairPath = FairPicturePath(path);
  PrintOutput(FormatVerdictLine(fairPath, cells.Width, cells.Height, verdict, options.TimeLimitSeconds));
  PrintOutput(FormatChangedGrid(result.Cells, result.Changed));
  FlushOutput();
  if (!ConfirmFair(result.Cells, verdict, repairOptions.Rule)) {
    PrintFileError(path, "the repaired picture did not check as fair; nothing written");
    return ExitNotFair;
  }
  return WriteFairPicture(path, fairPath, pixels, result);
}
