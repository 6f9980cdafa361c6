// Solves a clue file (.non or webpbn .xml) and prints its verdict and the
// solutions found, as text a script can turn into pictures:
//
//   ClueSolutions [--time-limit SECONDS] PUZZLE
//
//   verdict unique|not-unique|no-solution|undecided
//   size WIDTH HEIGHT
//   first            (then HEIGHT rows of # and ., when a solution was found)
//   second           (then HEIGHT rows, when the puzzle is not unique)
//
// The repair benchmark's corpus takes its drawings from public puzzle
// collections this way: a puzzle that is not unique gives its first
// solution as a picture that needs repair.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "check/ClueFile.h"
#include "core/Checked.h"
#include "solver/Solver.h"

namespace {

const char* VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::Unique: return "unique";
    case Verdict::NotUnique: return "not-unique";
    case Verdict::NoSolution: return "no-solution";
    case Verdict::Undecided: return "undecided";
  }
  return "undecided";
}

void PrintGrid(const char* title, const PuzzleClues& clues, std::span<const Cell> cells) {
  std::printf("%s\n", title);
  const std::size_t width = ToSize(clues.Width);
  std::string row(width, '.');
  for (std::size_t y = 0; y < ToSize(clues.Height); ++y) {
    for (std::size_t x = 0; x < width; ++x) row[x] = cells[y * width + x] == Cell::Filled ? '#' : '.';
    std::printf("%s\n", row.c_str());
  }
}

// The time limit of the command line, or 0 when it is not a number above 0.
double ParseSeconds(const char* text) {
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(seconds > 0) || seconds > 1e6) return 0;
  return seconds;
}

int Usage() {
  std::fprintf(stderr, "usage: ClueSolutions [--time-limit SECONDS] PUZZLE.non|PUZZLE.xml\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  int next = 1;
  if (argc == 4 && std::string_view(argv[1]) == "--time-limit") {
    seconds = ParseSeconds(argv[2]);
    if (seconds == 0) return Usage();
    next = 3;
  }
  if (next != argc - 1) return Usage();
  PuzzleClues clues;
  if (!ReadClueFile(argv[next], clues)) return 2;
  SolveOptions options;
  options.Deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(seconds));
  const SolveResult result = SolvePuzzle(clues, options);
  std::printf("verdict %s\nsize %d %d\n", VerdictWord(result.Outcome), clues.Width, clues.Height);
  const std::size_t cells = ToSize(clues.Width) * ToSize(clues.Height);
  if (result.First.size() == cells) PrintGrid("first", clues, result.First);
  if (result.Outcome == Verdict::NotUnique && result.Second.size() == cells) PrintGrid("second", clues, result.Second);
  return 0;
}
