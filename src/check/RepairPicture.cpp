#include "check/RepairPicture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>

#include "check/CheckInput.h"
#include "check/CheckOptions.h"
#include "check/CheckReport.h"
#include "check/MessageText.h"
#include "core/Utf.h"
#include "platform/Platform.h"
#include "repair/ChangeCost.h"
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

std::string Plural(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The cells --keep's mask at `maskPath` keeps (its dark pixels) into
// `locked`. False, reported, when the mask cannot be read or its size is
// not the picture's.
bool ReadKeepMask(const std::string& maskPath, const std::string& picturePath, const PixelGrid& pixels,
                  std::vector<uint8_t>& locked) {
  PixelGrid mask;
  if (!ReadPicture(maskPath, mask)) return false;
  if (mask.Width != pixels.Width || mask.Height != pixels.Height) {
    PrintFileError(maskPath, "the mask is " + std::to_string(mask.Width) + "x" + std::to_string(mask.Height) +
                                 ", but " + ShownName(picturePath) + " is " + std::to_string(pixels.Width) + "x" +
                                 std::to_string(pixels.Height) + "; nothing written");
    return false;
  }
  locked.assign(mask.Values.size(), 0);
  for (std::size_t i = 0; i < mask.Values.size(); ++i) locked[i] = IsFilledPixel(mask.Values[i]) ? 1 : 0;
  return true;
}

// A repair that changed a kept cell, or more cells than allowed, is none:
// nothing is written that breaks what the user asked for.
void HoldToLimits(RepairResult& result, const RepairOptions& options, const PictureCells& picture) {
  if (result.Outcome != RepairOutcome::Repaired) return;
  const bool changesKept =
      !options.Locked.empty() && std::any_of(result.Changed.begin(), result.Changed.end(),
                                             [&](int32_t cell) { return CheckedAt(options.Locked, cell) != 0; });
  const bool overLimit = options.MaxChanges && result.Changed.size() > ToSize(std::max(*options.MaxChanges, 0));
  if (!changesKept && !overLimit) return;
  result.Outcome = overLimit ? RepairOutcome::OverChangeLimit : RepairOutcome::NotFound;
  result.Cells = picture;
  result.Changed.clear();
  result.CutShort = false;
}

// The original's depth and colour table, from its first bytes; 24 bits when
// they cannot be read again.
BmpFormat OriginalFormat(const std::string& picturePath) {
  std::string head;
  InputFileFailure failure;
  if (!ReadInputFileStart(WideFromUtf8(picturePath), BmpFormatHeadBytes, head, failure)) return BmpFormat{};
  return ReadBmpFormat(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(head.data()), head.size()));
}

// True when `outputPath` is none of the files the repair reads; false,
// reported, when it is one (a link to it, say): that is never written over.
bool LeavesInputsAlone(const std::string& outputPath, const std::string& picturePath, const CheckOptions& options) {
  const std::u16string wideOutput = WideFromUtf8(outputPath);
  if (IsSameFile(wideOutput, WideFromUtf8(picturePath))) {
    PrintCheckError("cannot write " + ShownName(outputPath) + ": it is the picture itself");
    return false;
  }
  if (options.KeepMask && IsSameFile(wideOutput, WideFromUtf8(*options.KeepMask))) {
    PrintCheckError("cannot write " + ShownName(outputPath) + ": it is the mask itself");
    return false;
  }
  return true;
}

// Writes `bytes` at `path` as pages are written: in place of an earlier
// file only when complete. False, reported, when it cannot.
bool WriteFile(const std::string& path, const std::string& bytes) {
  const std::u16string failure = ReplaceFileBytes(WideFromUtf8(path), bytes);
  if (failure.empty()) return true;
  PrintCheckError("cannot write " + ShownName(path) + ": " + OneLine(EnglishWords(Utf8FromWide(failure))));
  return false;
}

// Writes the fair picture at `fairPath` and the image of its changes beside
// it; returns the exit status.
int WriteRepairFiles(const std::string& picturePath, const std::string& fairPath, const PixelGrid& pixels,
                     const RepairResult& result, const CheckOptions& options) {
  const std::string changesPath = ChangesPicturePath(fairPath);
  if (!LeavesInputsAlone(fairPath, picturePath, options) || !LeavesInputsAlone(changesPath, picturePath, options)) {
    return ExitCannotRepair;
  }
  std::string bytes;
  PixelGrid painted;
  uint16_t depth = 0;
  if (!FairPictureFile(pixels, result, OriginalFormat(picturePath), bytes, painted, depth)) {
    PrintCheckError("cannot write " + ShownName(fairPath) + ": the picture is too large for a BMP file");
    return ExitCannotRepair;
  }
  if (!WriteFile(fairPath, bytes)) return ExitCannotRepair;
  bytes.clear();
  if (!EncodeBmp24(ChangesImage(painted, result.Cells, result.Changed), bytes)) {
    PrintCheckError("cannot write " + ShownName(changesPath) + ": the image is too large for a BMP file");
    return ExitCannotRepair;
  }
  return WriteFile(changesPath, bytes) ? ExitFair : ExitCannotRepair;
}

// How hard the repaired puzzle is, after "; now ": as its verdict says it.
std::string Difficulty(const SolveResult& verdict) {
  if (verdict.LineLogicAlone) return "solved by line logic alone";
  return "needs guessing " + Plural(verdict.GuessDepth, "level", "levels") + " deep";
}

}  // namespace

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

std::string FormatRepairResult(const std::string& name, const RepairResult& result, const SolveResult* verdict,
                               const CheckOptions& options) {
  std::string line = ShownName(name) + ": repair: ";
  switch (result.Outcome) {
    case RepairOutcome::AlreadyFair: line += "already fair, nothing changed"; break;
    case RepairOutcome::Repaired:
      line += "changed " + Plural(static_cast<int64_t>(result.Changed.size()), "cell", "cells");
      if (result.CutShort) {
        line += " (the time limit of " + FormatSeconds(options.TimeLimitSeconds) +
                " s came before fewer changes were tried)";
      }
      if (verdict != nullptr && verdict->Outcome == Verdict::Unique) line += "; now " + Difficulty(*verdict);
      break;
    case RepairOutcome::TimedOut:
      line += "no fair picture found within the time limit of " + FormatSeconds(options.TimeLimitSeconds) +
              " s; nothing written";
      break;
    case RepairOutcome::NotFound:
      line += options.KeepMask ? "no fair picture found that keeps the cells of the mask; nothing written"
                               : "no fair picture found; nothing written";
      break;
    case RepairOutcome::OverChangeLimit:
      line += "no fair picture found with at most " +
              (options.MaxChanges ? Plural(*options.MaxChanges, "changed cell", "changed cells")
                                  : std::string("the changes allowed")) +
              "; nothing written";
      break;
  }
  line += '\n';
  return line;
}

std::string FormatChangeList(int32_t width, const RepairResult& result) {
  std::string text;
  for (const int32_t cell : result.Changed) {
    text += "  row " + std::to_string(cell / width + 1) + ", column " + std::to_string(cell % width + 1) +
            (CheckedAt(result.Cells.Values, cell) == Cell::Filled ? ": to filled\n" : ": to empty\n");
  }
  return text;
}

int RepairPicture(const std::string& path, const CheckOptions& options) {
  PixelGrid pixels;
  if (!ReadPicture(path, pixels)) return ExitCannotRepair;
  const PictureCells cells = CellsOfPicture(pixels);

  RepairOptions repairOptions;
  repairOptions.Rule = options.RepairLineLogic ? FairnessRule::LineLogicAlone : FairnessRule::Unique;
  if (options.KeepMask && !ReadKeepMask(*options.KeepMask, path, pixels, repairOptions.Locked)) {
    return ExitCannotRepair;
  }
  repairOptions.MaxChanges = options.MaxChanges;
  // Among changes that do the same work, those whose pixels lie nearest
  // the threshold show least.
  repairOptions.ChangeCost = PixelChangeCosts(pixels);
  repairOptions.Deadline = DeadlineAfter(options.TimeLimitSeconds);
  // A free core runs the line-logic repair that insures the unique one.
  repairOptions.LineInsurance = CoreIsFree(options);
  RepairResult result = RepairCells(cells, repairOptions);
  HoldToLimits(result, repairOptions, cells);
  if (result.Outcome != RepairOutcome::Repaired) {
    PrintOutput(FormatRepairResult(path, result, nullptr, options));
    return result.Outcome == RepairOutcome::AlreadyFair ? ExitFair : ExitNotFair;
  }

  // The new picture's verdict, as velmora-check gives it for the new file.
  SolveOptions solveOptions;
  solveOptions.Deadline = DeadlineAfter(options.TimeLimitSeconds);
  const SolveResult verdict = SolvePuzzle(CluesFromCells(result.Cells), solveOptions);
  const std::string fairPath = options.OutputPath ? *options.OutputPath : FairPicturePath(path);
  PrintOutput(FormatRepairResult(path, result, &verdict, options));
  PrintOutput(FormatChangeList(cells.Width, result));
  PrintOutput(FormatVerdictLine(fairPath, cells.Width, cells.Height, verdict, options.TimeLimitSeconds));
  PrintOutput(FormatChangedGrid(result.Cells, result.Changed));
  FlushOutput();
  if (!ConfirmFair(result.Cells, verdict, repairOptions.Rule)) {
    PrintFileError(path, "the repaired picture did not check as fair; nothing written");
    return ExitNotFair;
  }
  return WriteRepairFiles(path, fairPath, pixels, result, options);
}
