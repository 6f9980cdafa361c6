// Probing whole lines at the root (LineProber): the placements of a line's
// runs that fit its known cells are counted, the line with the fewest is
// tried in each, and what all working placements agree on is set.

#include "solver/LineProbe.h"

#include <algorithm>
#include <limits>

namespace puzzle_search {

namespace {

// Lines with at most this many placements, and runs, are probed at the
// root (the runs bound the depth of the recursion that lists placements).
constexpr std::size_t LineProbeLimit = 4096;
constexpr std::size_t LineProbeMaxRuns = 256;
// The entries of a line's table of placement counts (8 bytes each).
constexpr std::size_t LineCountLimit = std::size_t{1} << 20;

// A line's placement count to be counted again, and that of a line probed
// (or too large to count).
constexpr double StaleCount = -1;
constexpr double ProbedCount = std::numeric_limits<double>::infinity();

}  // namespace

bool Search::ProbeLinesAtRoot() {
  LineProber prober(*this);
  return prober.ProbeLinesAtRoot();
}

// The placements of the line's runs that fit its known cells (as a double:
// only compared, and exact far beyond the counts that matter). Leaves the
// counts of every prefix in Ways for TryPlacements.
double LineProber::CountPlacements(int32_t line) {
  const LineCells cells = Owner.CellsOfLine(line);
  const RunList& runs = Owner.RunsOfLine(line);
  const std::size_t n = cells.Length;
  BlockBefore.assign(n + 1, 0);
  for (std::size_t i = 1; i <= n; ++i) {
    BlockBefore[i] = Known(cells, i - 1) == CellState::Empty ? 0 : BlockBefore[i - 1] + 1;
  }
  Ways.assign((runs.size() + 1) * (n + 1), 0.0);
  Ways[0] = 1;
  for (std::size_t i = 1; i <= n; ++i) Ways[i] = Known(cells, i - 1) == CellState::Filled ? 0 : Ways[i - 1];
  for (std::size_t run = 1; run <= runs.size(); ++run) {
    const std::size_t length = ToSize(runs[run - 1]);
    double* ways = &Ways[run * (n + 1)];
    const double* before = &Ways[(run - 1) * (n + 1)];
    for (std::size_t i = 1; i <= n; ++i) {
      // Cell i-1 empty, or the run ending there (after an empty cell).
      ways[i] = Known(cells, i - 1) == CellState::Filled ? 0 : ways[i - 1];
      if (ToSize(BlockBefore[i]) < length) continue;
      const std::size_t start = i - length;
      if (run == 1) {
        ways[i] += before[start];
      } else if (start >= 1 && Known(cells, start - 1) != CellState::Filled) {
        ways[i] += before[start - 1];
      }
    }
  }
  return Ways.back();
}

// Whether the line's table of counts fits in the line solver's allowance,
// and its runs are few enough to list its placements.
bool LineProber::CanCountPlacements(int32_t line) const {
  const std::size_t runs = Owner.RunsOfLine(line).size();
  const std::size_t length = Owner.CellsOfLine(line).Length;
  return runs <= LineProbeMaxRuns &&
         (runs + 1) * (length + 1) <= std::min(LineCountLimit, Owner.Options.LineTableLimit);
}

// The open line not probed yet with the fewest placements, if it has few
// enough to try them all; -1 when there is none.
int32_t LineProber::NextLineToProbe() {
  int32_t best = -1;
  double bestCount = static_cast<double>(LineProbeLimit) + 1;
  for (int32_t line = 0; line < Owner.LineCount(); ++line) {
    double& count = PlacementCounts[ToSize(line)];
    if (count == StaleCount) {
      // Counting every line of a large picture takes a while: the clock
      // is read before each.
      if (Owner.DeadlinePassed()) return -1;
      count = CanCountPlacements(line) ? CountPlacements(line) : ProbedCount;
    }
    // One placement: the line is complete.
    if (count > 1 && count < bestCount) {
      best = line;
      bestCount = count;
    }
  }
  return best;
}

// The lines of the cells set since trail position `since` are counted
// again when next needed.
void LineProber::MarkCountsStale(std::size_t since) {
  for (std::size_t t = since; t < Owner.Trail.size(); ++t) {
    for (const int32_t line : {Owner.RowLine(Owner.Trail[t]), Owner.ColumnLine(Owner.Trail[t])}) {
      double& count = PlacementCounts[ToSize(line)];
      if (count != ProbedCount) count = StaleCount;
    }
  }
}

// Every placement of the line's first `run` runs in its cells before `end`
// (the cells from `end` on already in Placement), each tried in turn, the
// right-most first. False once trying more cannot teach anything or the
// search must stop.
bool LineProber::TryPlacements(int32_t line, std::size_t run, std::size_t end) {
  const LineCells cells = Owner.CellsOfLine(line);
  if (run == 0) {
    std::fill(Placement.begin(), Placement.begin() + static_cast<std::ptrdiff_t>(end), CellState::Empty);
    return TryPlacement(line);
  }
  const std::size_t length = ToSize(Owner.RunsOfLine(line)[run - 1]);
  const std::size_t n = cells.Length;
  const double* before = &Ways[(run - 1) * (n + 1)];
  // The run ends just before `stop`, the cells from `stop` to `end` empty.
  for (std::size_t stop = end; stop >= length; --stop) {
    if (stop < end && Known(cells, stop) == CellState::Filled) break;
    if (ToSize(BlockBefore[stop]) < length) continue;
    const std::size_t start = stop - length;
    const bool fits = run == 1 ? before[start] > 0
                               : start >= 1 && Known(cells, start - 1) != CellState::Filled && before[start - 1] > 0;
    if (!fits) continue;
    std::fill(Placement.begin() + static_cast<std::ptrdiff_t>(start),
              Placement.begin() + static_cast<std::ptrdiff_t>(stop), CellState::Filled);
    std::fill(Placement.begin() + static_cast<std::ptrdiff_t>(stop),
              Placement.begin() + static_cast<std::ptrdiff_t>(end), CellState::Empty);
    const std::size_t rest = run == 1 ? start : start - 1;
    if (run > 1) Placement[rest] = CellState::Empty;
    if (!TryPlacements(line, run - 1, rest)) return false;
  }
  return true;
}

// Sets the line's open cells as Placement says and runs line logic; keeps
// in Agreed what this and every working placement before it set alike.
// False once trying more cannot teach anything or the search must stop.
bool LineProber::TryPlacement(int32_t line) {
  ++Owner.Probes;
  const LineCells cells = Owner.CellsOfLine(line);
  const std::size_t mark = Owner.Trail.size();
  for (std::size_t i = 0; i < cells.Length; ++i) {
    if (Known(cells, i) == CellState::Unknown) Owner.AssignInLine(cells, line, i, Placement[i]);
  }
  const bool works = Owner.Propagate();
  if (works && Owner.UnknownCount == 0) Owner.RecordSolution();
  if (works && WorkingPlacements++ == 0) {
    for (std::size_t t = mark; t < Owner.Trail.size(); ++t) {
      Agreed.emplace_back(Owner.Trail[t], Owner.Cell(Owner.Trail[t]));
    }
  } else if (works) {
    std::erase_if(Agreed, [&](const auto& change) { return Owner.Cell(change.first) != change.second; });
  }
  Owner.UndoTo(mark);
  LineProbeCutShort = Owner.Work > LineProbeWorkEnd;
  return !Owner.Stopped() && !LineProbeCutShort && (WorkingPlacements < 2 || !Agreed.empty());
}

// Tries the line in every placement that fits it: the cells every working
// placement sets alike are set, and no working placement means no
// solution. Cut short by LineProbeWorkEnd, it has learnt nothing.
ProbeOutcome LineProber::ProbeLine(int32_t line) {
  Owner.MaxDepth = std::max(Owner.MaxDepth, 1);
  const LineCells cells = Owner.CellsOfLine(line);
  CountPlacements(line);
  Placement.assign(cells.Length, CellState::Unknown);
  Agreed.clear();
  WorkingPlacements = 0;
  LineProbeCutShort = false;
  TryPlacements(line, Owner.RunsOfLine(line).size(), cells.Length);
  if (Owner.Stopped()) return ProbeOutcome::Stopped;
  if (LineProbeCutShort) return ProbeOutcome::Open;
  if (WorkingPlacements == 0) return ProbeOutcome::NoSolution;
  if (Agreed.empty()) return ProbeOutcome::Open;
  for (const auto& [cell, value] : Agreed) Owner.Assign(cell, value);
  return Owner.Propagate() ? ProbeOutcome::Settled : ProbeOutcome::NoSolution;
}

// Lines with few placements are tried in each of them (the fewest first,
// each line once), and probing cells goes on after every line that set
// cells. Line probing ends once it has done as much work as probing cells
// at the root did since the last line that set cells, and the probe of one
// line may take as much.
bool LineProber::ProbeLinesAtRoot() {
  PlacementCounts.assign(ToSize(Owner.LineCount()), StaleCount);
  std::size_t workEnd = Owner.Work + Owner.RootWork;
  while (Owner.UnknownCount > 0 && Owner.Work <= workEnd) {
    const int32_t line = NextLineToProbe();
    if (line < 0) break;
    PlacementCounts[ToSize(line)] = ProbedCount;
    const std::size_t mark = Owner.Trail.size();
    LineProbeWorkEnd = Owner.Work + Owner.RootWork;
    const ProbeOutcome outcome = ProbeLine(line);
    if (outcome == ProbeOutcome::NoSolution || outcome == ProbeOutcome::Stopped) return false;
    if (Owner.Trail.size() == mark) continue;
    if (!Owner.ProbeToFixpoint(0, mark, FirstRound::ChangedLines)) return false;
    MarkCountsStale(mark);
    workEnd = Owner.Work + Owner.RootWork;
  }
  return true;
}

}  // namespace puzzle_search
