// velmora-check: tells a puzzle maker whether each picture makes a fair
// puzzle, one with exactly one solution.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/Messages.h"
#include "check/CheckOptions.h"
#include "check/CheckReport.h"
#include "check/ContainFailure.h"
#include "check/NonFile.h"
#include "check/RepairPicture.h"
#include "core/FailRun.h"
#include "core/Utf.h"
#include "image/LoadBitmapGrid.h"
#include "puzzle/ThresholdCells.h"
#include "solver/Clues.h"
#include "solver/Solver.h"

namespace {

constexpr int ExitAllUnique = 0;
constexpr int ExitSomeNotUnique = 1;
constexpr int ExitCannotCheck = 2;

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void PrintError(const std::string& text) {
  std::fflush(stdout);
  const std::string line = "velmora-check: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Checks one picture; returns its exit status.
int CheckPicture(const std::string& path, const CheckOptions& options) {
  CellGrid cells;
  {
    PixelGrid pixels;
    if (!LoadBitmapGrid(WideFromUtf8(path), pixels)) {
      PrintError(path + ": " + Utf8FromWide(UnreadablePictureMessage));
      return ExitCannotCheck;
    }
    ThresholdCells(pixels, cells);
  }
  const PuzzleClues clues = CluesFromCells(cells);

  int status = ExitAllUnique;
  if (options.WriteNonFiles) {
    const std::string nonPath = NonFilePath(path);
    const std::string failure = WriteNonFile(path, nonPath, FormatNonFile(clues));
    if (!failure.empty()) {
      PrintError("cannot write " + nonPath + ": " + failure);
      status = ExitCannotCheck;
    }
  }

  SolveOptions solveOptions;
  solveOptions.FindEitherCells = true;
  solveOptions.Deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(options.TimeLimitSeconds));
  const SolveResult result = SolvePuzzle(clues, solveOptions);

  // The clues came from the picture, so a unique solution is the picture.
  if (result.Outcome == Verdict::Unique) {
    for (std::size_t i = 0; i < cells.Values.size(); ++i) {
      if (i >= result.First.size() || result.First[i] != cells.Values[i]) {
        FailRun(u"internal error: the solution found is not the picture");
      }
    }
  }
  Print(FormatVerdictLine(path, cells.Width, cells.Height, result, options.TimeLimitSeconds));
  if (result.Outcome == Verdict::NotUnique) Print(FormatEitherGrid(cells.Width, cells.Height, result));
  std::fflush(stdout);
  if (options.Repair) return std::max(status, RepairPicture(path, options));
  if (result.Outcome != Verdict::Unique) status = std::max(status, ExitSomeNotUnique);
  return status;
}

// Checks one picture; a failure on the way ends only this picture's check,
// with its report on a line of its own.
int CheckPictureContained(const std::string& path, const CheckOptions& options) {
  std::u16string report;
  const int status = RunContained([&] { return CheckPicture(path, options); }, report);
  if (!report.empty()) PrintError(path + ": " + Utf8FromWide(report));
  return status;
}

int CheckAll(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  CheckOptions options;
  std::string error;
  if (!ParseCheckOptions(arguments, options, error)) {
    PrintError(error);
    PrintError("try velmora-check --help");
    return ExitCannotCheck;
  }
  if (options.ShowHelp) {
    Print(CheckUsage);
    return ExitAllUnique;
  }
  int status = ExitAllUnique;
  for (const std::string& picture : options.Pictures) {
    status = std::max(status, CheckPictureContained(picture, options));
  }
  std::fflush(stdout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return CheckAll(argc, argv);
  } catch (const std::bad_alloc&) {
    // Memory exhausted outside a picture's check, or even for its report:
    // a report that needs no memory.
    std::fflush(stdout);
    std::fputs("velmora-check: メモリ不足 (out of memory)\n", stderr);
    return CheckFailedStatus;
  }
}
