#pragma once
// Probing whole lines at the root: once probing cells has stalled, a line
// with few placements of its runs is tried in each of them; the cells
// every working placement sets alike are set, and no working placement
// means no solution.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "solver/SearchState.h"

namespace puzzle_search {

class LineProber {
 public:
  explicit LineProber(Search& search) : Owner(search) {}

  // The lines, the fewest placements first, each once, with probing cells
  // after every line that set cells. False when there is no solution or
  // the search stopped.
  bool ProbeLinesAtRoot();

 private:
  bool CanCountPlacements(int32_t line) const;
  double CountPlacements(int32_t line);
  int32_t NextLineToProbe();
  void MarkCountsStale(std::size_t since);
  ProbeOutcome ProbeLine(int32_t line);
  bool TryPlacements(int32_t line, std::size_t run, std::size_t end);
  bool TryPlacement(int32_t line);
  CellState Known(const LineCells& cells, std::size_t i) const { return Owner.Cells[cells.First + i * cells.Step]; }

  Search& Owner;
  // Ways[run * (length + 1) + i] counts the placements of the line's runs
  // before `run` in its first i cells that fit what is known;
  // BlockBefore[i] the cells before i that may be filled, counted back to
  // the first one that is empty.
  std::vector<double> Ways;
  std::vector<int32_t> BlockBefore;
  // The placement being tried, and what every working placement so far
  // set alike.
  std::vector<CellState> Placement;
  std::vector<std::pair<int32_t, CellState>> Agreed;
  int64_t WorkingPlacements = 0;
  std::size_t LineProbeWorkEnd = 0;  // the probe of a line stops past this work
  bool LineProbeCutShort = false;    // the probe of the line ended there
  // Each line's placement count at the root: StaleCount until counted
  // again, ProbedCount once probed.
  std::vector<double> PlacementCounts;
};

}  // namespace puzzle_search
