// velmora-check: tells a puzzle maker whether each picture makes a fair
// puzzle, one with exactly one solution.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "check/CheckBatch.h"
#include "check/CheckInput.h"
#include "check/CheckOptions.h"
#include "check/CheckReport.h"
#include "check/CheckRun.h"
#include "check/ClueFile.h"
#include "check/ContainFailure.h"
#include "check/MessageText.h"
#include "check/NonFile.h"
#include "check/RepairPicture.h"
#include "check/SharedFiles.h"
#include "core/FailRun.h"
#include "core/Utf.h"
#include "solver/Clues.h"
#include "solver/Solver.h"

namespace {

// The exit statuses of one puzzle (CheckFailedStatus, 3, is the fourth);
// the run ends with the highest.
constexpr int ExitAllUnique = 0;
constexpr int ExitSomeNotUnique = 1;
constexpr int ExitBadInput = 2;

// The unique solution of a picture's clues must be the picture itself.
void ExpectThePicture(const PictureCells& cells, const SolveResult& result) {
  for (std::size_t i = 0; i < cells.Values.size(); ++i) {
    if (i >= result.First.size() || result.First[i] != cells.Values[i]) {
      FailRun(u"internal error: the solution found is not the picture");
    }
  }
}

// Solves `clues` and prints the verdict the moment it is known (flushed,
// so that a reader at the other end of a pipe sees it at once); then, for
// a puzzle that is not unique, the cells that go either way, found within
// their own time (not before a repair). `picture`: the cells the clues came
// from, if any.
// Returns the exit status of the verdict: clues without a solution are bad
// input, as a malformed file is.
int SolveAndReport(const std::string& name, const PuzzleClues& clues, const PictureCells* picture,
                   const CheckOptions& options) {
  const auto seconds = [](double value) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(value));
  };
  SolveOptions solveOptions;
  // The repair that follows finds its own way to the cells it changes:
  // under --repair the check gives its verdict without the grid, whose
  // search would take a tenth of the time limit first, unless
  // --either-time asks for it.
  const double eitherTime = options.Repair && !options.EitherTimeSeconds ? 0 : EitherTimeOf(options);
  solveOptions.FindEitherCells = eitherTime > 0;
  solveOptions.EitherCellsBudget = seconds(eitherTime);
  solveOptions.Deadline = std::chrono::steady_clock::now() + seconds(options.TimeLimitSeconds);
  // The picture is a solution already: a second one is looked for near it.
  if (picture != nullptr) solveOptions.KnownSolution = picture->Values;
  // The verdict does not wait for the SAT solver's memory to be freed.
  solveOptions.FreeSatInBackground = true;
  // A free core lets the SAT solver race the search on a hard puzzle.
  solveOptions.RaceSat = CoreIsFree(options);
  solveOptions.OnVerdict = [&](const SolveResult& verdict) {
    if (picture != nullptr && verdict.Outcome == Verdict::Unique) ExpectThePicture(*picture, verdict);
    PrintOutput(FormatVerdictLine(name, clues.Width, clues.Height, verdict, options.TimeLimitSeconds));
    FlushOutput();
  };
  const SolveResult result = SolvePuzzle(clues, solveOptions);
  if (result.Outcome == Verdict::NotUnique) PrintOutput(FormatEitherGrid(clues.Width, clues.Height, result));
  FlushOutput();
  switch (result.Outcome) {
    case Verdict::Unique: return ExitAllUnique;
    case Verdict::NoSolution: return ExitBadInput;
    case Verdict::NotUnique:
    case Verdict::Undecided: break;
  }
  return ExitSomeNotUnique;
}

// Writes the .non file of a puzzle when asked to, beside its source and in
// place of an earlier one only when complete; false when it cannot.
// `sourceWords`: what the source is, "the picture" or "the clue file".
bool WriteNonFileIfAsked(const std::string& path, const PuzzleClues& clues, const CheckOptions& options,
                         const std::string& sourceWords) {
  if (!options.WriteNonFiles) return true;
  const std::string nonPath = NonFilePath(path);
  const std::string failure = WriteNonFile(path, nonPath, FormatNonFile(clues), sourceWords);
  if (failure.empty()) return true;
  PrintCheckError("cannot write " + ShownName(nonPath) + ": " + OneLine(EnglishWords(failure)));
  return false;
}

// Checks one picture; returns its exit status.
int CheckPicture(const std::string& path, const CheckOptions& options) {
  PictureCells cells;
  {
    PixelGrid pixels;
    if (!ReadPicture(path, pixels)) return ExitBadInput;
    cells = CellsOfPicture(pixels);
  }
  const PuzzleClues clues = CluesFromCells(cells);
  const int status = WriteNonFileIfAsked(path, clues, options, "the picture") ? ExitAllUnique : ExitBadInput;
  const int verdictStatus = SolveAndReport(path, clues, &cells, options);
  if (options.Repair) return std::max(status, RepairPicture(path, options));
  return std::max(status, verdictStatus);
}

// Checks one puzzle given as clues (.non or webpbn .xml); returns its exit
// status.
int CheckClueFile(const std::string& path, const CheckOptions& options) {
  PuzzleClues clues;
  if (!ReadClueFile(path, clues)) return ExitBadInput;
  // A .non file is not written over itself.
  const bool written = IsNonFile(path) || WriteNonFileIfAsked(path, clues, options, "the clue file");
  const int status = written ? ExitAllUnique : ExitBadInput;
  const int verdictStatus = SolveAndReport(path, clues, nullptr, options);
  if (options.Repair) {
    PrintFileError(path, "a clue file has no picture to repair; it is only checked");
    return ExitBadInput;
  }
  return std::max(status, verdictStatus);
}

// Checks one picture or clue file; a failure on the way (memory exhausted,
// the standard error report) ends only this one's check, with its report on
// a line of its own.
int CheckContained(const std::string& path, const CheckOptions& options) {
  std::u16string report;
  const int status = RunContained(
      [&] { return IsClueFile(path) ? CheckClueFile(path, options) : CheckPicture(path, options); }, report);
  if (!report.empty()) PrintFileError(path, OneLine(EnglishWords(Utf8FromWide(report))));
  return status;
}

// The run on the arguments after the program's name; returns the exit
// status.
int CheckAll(const std::vector<std::string>& arguments) {
  CheckOptions options;
  std::string error;
  if (!ParseCheckOptions(arguments, options, error)) {
    PrintCheckError(error);
    PrintCheckError("try velmora-check --help");
    return ExitBadInput;
  }
  if (options.ShowHelp) {
    PrintOutput(CheckUsage);
    return ExitAllUnique;
  }
  if (options.ShowVersion) {
    PrintOutput(std::string("velmora-check ") + VELMORA_VERSION + "\n");
    return ExitAllUnique;
  }
  int status = ExitAllUnique;
  const unsigned jobs = JobsOf(options);
  if (jobs == 1 || options.Pictures.size() == 1) {
    for (const std::string& picture : options.Pictures) status = std::max(status, CheckContained(picture, options));
  } else {
    status = RunBatch(options.Pictures.size(), jobs, FilesToWaitFor(options),
                      [&](std::size_t i) { return CheckContained(options.Pictures[i], options); });
  }
  std::fflush(stdout);
  return status;
}

}  // namespace

int RunCheck(const std::vector<std::string>& arguments) {
  // Memory exhausted outside a picture's check gets a last report, one that
  // needs no memory.
  try {
    return CheckAll(arguments);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fputs("velmora-check: out of memory\n", stderr);
    return CheckFailedStatus;
  }
}
