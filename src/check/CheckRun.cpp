// velmora-check: tells a puzzle maker whether each picture makes a fair
// puzzle, one with exactly one solution.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "app/Messages.h"
#include "check/CheckOptions.h"
#include "check/CheckReport.h"
#include "check/CheckRun.h"
#include "check/ContainFailure.h"
#include "check/NonFile.h"
#include "check/PbnXml.h"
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

// The file system's name for a UTF-8 path. Given as UTF-8 text, it is the
// same bytes on POSIX and the UTF-16 name on Windows, where a narrow name
// would be read in the ANSI code page.
std::filesystem::path FilePath(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// A clue file is read whole: at most this many bytes.
constexpr std::uintmax_t ClueFileMaxBytes = std::uintmax_t{64} << 20;

bool HasExtension(const std::string& path, const char* extension) {
  const std::size_t length = std::strlen(extension);
  if (path.size() <= length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = path[path.size() - length + i];
    if (std::tolower(static_cast<unsigned char>(c)) != extension[i]) return false;
  }
  return true;
}

bool IsClueFile(const std::string& path) { return HasExtension(path, ".non") || HasExtension(path, ".xml"); }

// The unique solution of a picture's clues must be the picture itself.
void ExpectThePicture(const CellGrid& cells, const SolveResult& result) {
  for (std::size_t i = 0; i < cells.Values.size(); ++i) {
    if (i >= result.First.size() || result.First[i] != cells.Values[i]) {
      FailRun(u"internal error: the solution found is not the picture");
    }
  }
}

// Solves `clues` and prints the verdict the moment it is known (flushed,
// so that a reader at the other end of a pipe sees it at once); then, for
// a puzzle that is not unique, the cells that go either way, found within
// their own time. `picture`: the cells the clues came from, if any.
// Returns the exit status of the verdict.
int SolveAndReport(const std::string& name, const PuzzleClues& clues, const CellGrid* picture,
                   const CheckOptions& options) {
  const auto seconds = [](double value) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(value));
  };
  SolveOptions solveOptions;
  const double eitherTime = EitherTimeOf(options);
  solveOptions.FindEitherCells = eitherTime > 0;
  solveOptions.EitherCellsBudget = seconds(eitherTime);
  solveOptions.Deadline = std::chrono::steady_clock::now() + seconds(options.TimeLimitSeconds);
  solveOptions.OnVerdict = [&](const SolveResult& verdict) {
    if (picture != nullptr && verdict.Outcome == Verdict::Unique) ExpectThePicture(*picture, verdict);
    PrintOutput(FormatVerdictLine(name, clues.Width, clues.Height, verdict, options.TimeLimitSeconds));
    std::fflush(stdout);
  };
  const SolveResult result = SolvePuzzle(clues, solveOptions);
  if (result.Outcome == Verdict::NotUnique) PrintOutput(FormatEitherGrid(clues.Width, clues.Height, result));
  std::fflush(stdout);
  return result.Outcome == Verdict::Unique ? ExitAllUnique : ExitSomeNotUnique;
}

// Writes the .non file of a puzzle when asked to, beside its source and in
// place of an earlier one only when complete; false when it cannot.
bool WriteNonFileIfAsked(const std::string& path, const PuzzleClues& clues, const CheckOptions& options) {
  if (!options.WriteNonFiles) return true;
  const std::string nonPath = NonFilePath(path);
  const std::string failure = WriteNonFile(path, nonPath, FormatNonFile(clues));
  if (failure.empty()) return true;
  PrintCheckError("cannot write " + nonPath + ": " + failure);
  return false;
}

// Checks one picture; returns its exit status.
int CheckPicture(const std::string& path, const CheckOptions& options) {
  CellGrid cells;
  {
    PixelGrid pixels;
    if (!LoadBitmapGrid(WideFromUtf8(path), pixels)) {
      PrintCheckError(path + ": " + Utf8FromWide(UnreadablePictureMessage));
      return ExitCannotCheck;
    }
    ThresholdCells(pixels, cells);
  }
  const PuzzleClues clues = CluesFromCells(cells);
  const int status = WriteNonFileIfAsked(path, clues, options) ? ExitAllUnique : ExitCannotCheck;
  const int verdictStatus = SolveAndReport(path, clues, &cells, options);
  if (options.Repair) return std::max(status, RepairPicture(path, options));
  return std::max(status, verdictStatus);
}

bool ReadClueText(const std::string& path, std::string& text, std::string& error) {
  std::error_code code;
  const std::filesystem::path file = FilePath(path);
  const std::uintmax_t size = std::filesystem::file_size(file, code);
  if (code) {
    error = "cannot read the file: " + code.message();
    return false;
  }
  if (size > ClueFileMaxBytes) {
    error = "the file is larger than " + std::to_string(ClueFileMaxBytes >> 20) + " MB";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  text.assign(static_cast<std::size_t>(size), '\0');
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(size))) {
    error = "cannot read the file";
    return false;
  }
  return true;
}

// Checks one puzzle given as clues (.non or webpbn .xml); returns its exit
// status. A file that is not a puzzle gets a message with its line.
int CheckClueFile(const std::string& path, const CheckOptions& options) {
  std::string text;
  std::string error;
  PuzzleClues clues;
  const bool isNon = HasExtension(path, ".non");
  if (!ReadClueText(path, text, error) ||
      !(isNon ? ParseNonFile(text, clues, error) : ParsePbnXml(text, clues, error))) {
    PrintCheckError(path + ": " + error);
    return ExitCannotCheck;
  }
  // A .non file is not written over itself.
  const int status = isNon || WriteNonFileIfAsked(path, clues, options) ? ExitAllUnique : ExitCannotCheck;
  const int verdictStatus = SolveAndReport(path, clues, nullptr, options);
  if (options.Repair) {
    PrintCheckError(path + ": a clue file has no picture to repair; it is only checked");
    return ExitCannotCheck;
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
  if (!report.empty()) PrintCheckError(path + ": " + Utf8FromWide(report));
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
    return ExitCannotCheck;
  }
  if (options.ShowHelp) {
    PrintOutput(CheckUsage);
    return ExitAllUnique;
  }
  int status = ExitAllUnique;
  for (const std::string& picture : options.Pictures) status = std::max(status, CheckContained(picture, options));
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
    std::fputs("velmora-check: メモリ不足 (out of memory)\n", stderr);
    return CheckFailedStatus;
  }
}
