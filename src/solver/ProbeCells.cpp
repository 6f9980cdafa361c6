// Probing cells: each open cell is tried both ways with line logic after
// each try; a value that leads to a contradiction settles the cell the
// other way, and cells both tries set alike are set. Rounds go on until
// one changes nothing, and the best cell to branch on is kept for the
// depth-first search.

#include <algorithm>

#include "solver/SearchState.h"

namespace puzzle_search {

void Search::PrepareProbing() {
  LineStamp.assign(ToSize(LineCount()), 0);
  CellStamp.assign(Cells.size(), 0);
}

// The open cells of every line that holds a cell set since trail position
// `since`, into Candidates.
void Search::CollectCandidates(std::size_t since) {
  ++Stamp;
  TouchedLines.clear();
  for (std::size_t t = since; t < Trail.size(); ++t) {
    for (const int32_t line : {RowLine(Trail[t]), ColumnLine(Trail[t])}) {
      if (LineStamp[ToSize(line)] == Stamp) continue;
      LineStamp[ToSize(line)] = Stamp;
      TouchedLines.push_back(line);
    }
  }
  Candidates.clear();
  for (const int32_t line : TouchedLines) {
    const bool isRow = line < Height;
    const int32_t index = isRow ? line : line - Height;
    const int32_t length = isRow ? Width : Height;
    for (int32_t i = 0; i < length; ++i) {
      const int32_t cell = isRow ? index * Width + i : i * Width + index;
      if (Cell(cell) != CellState::Unknown || CellStamp[ToSize(cell)] == Stamp) continue;
      CellStamp[ToSize(cell)] = Stamp;
      Candidates.push_back(cell);
    }
  }
  std::sort(Candidates.begin(), Candidates.end());
}

int32_t Search::KnownNeighbours(int32_t cell) const {
  const int32_t x = cell % Width;
  const int32_t y = cell / Width;
  const auto known = [&](int32_t other) { return Cells[ToSize(other)] != CellState::Unknown; };
  return int32_t{x == 0 || known(cell - 1)} + int32_t{x == Width - 1 || known(cell + 1)} +
         int32_t{y == 0 || known(cell - Width)} + int32_t{y == Height - 1 || known(cell + Width)};
}

// Queues an open cell to probe by its count of known neighbours.
void Search::QueueByKnownNeighbours(int32_t cell) { Frontier[ToSize(KnownNeighbours(cell))].push_back(cell); }

// Queues the open neighbours of the cells set since trail position
// `since` again: they have more known neighbours now.
void Search::QueueNeighboursOfCellsSetSince(std::size_t since) {
  for (std::size_t t = since; t < Trail.size(); ++t) {
    const int32_t cell = Trail[t];
    const int32_t x = cell % Width;
    const int32_t y = cell / Width;
    if (x > 0 && Cell(cell - 1) == CellState::Unknown) QueueByKnownNeighbours(cell - 1);
    if (x < Width - 1 && Cell(cell + 1) == CellState::Unknown) QueueByKnownNeighbours(cell + 1);
    if (y > 0 && Cell(cell - Width) == CellState::Unknown) QueueByKnownNeighbours(cell - Width);
    if (y < Height - 1 && Cell(cell + Width) == CellState::Unknown) QueueByKnownNeighbours(cell + Width);
  }
}

// The open cell not probed yet in this round (CellStamp) with the most
// known neighbours; -1 when none is left. A cell queued under fewer than
// it has now is queued again under its count.
int32_t Search::NextFrontierCell() {
  int32_t known = 4;
  while (known >= 0) {
    std::vector<int32_t>& queue = Frontier[ToSize(known)];
    if (queue.empty()) {
      --known;
      continue;
    }
    const int32_t cell = queue.back();
    queue.pop_back();
    if (Cell(cell) != CellState::Unknown || CellStamp[ToSize(cell)] == Stamp) continue;
    const int32_t now = KnownNeighbours(cell);
    if (now == known) return cell;
    Frontier[ToSize(now)].push_back(cell);
    known = std::max(known, now);
  }
  return -1;
}

// A first round of probing: every open cell once, those with the most
// known neighbours (the edge of the grid counts as known) first, and the
// neighbours of the cells each probe settles moved up: a probe next to
// what is known settles a cell far more often (pbnsolve probes next to
// known cells only). As ProbeToFixpoint's rounds, it leaves its best
// branch cell in BestCell.
bool Search::ProbeEveryCellFrontierFirst(int32_t depth) {
  for (std::vector<int32_t>& queue : Frontier) queue.clear();
  for (int32_t cell = Width * Height - 1; cell >= 0; --cell) {
    if (cell % CellsBetweenClockLooks == 0 && DeadlinePassed()) return false;
    if (Cell(cell) == CellState::Unknown) QueueByKnownNeighbours(cell);
  }
  ++Stamp;
  BestCell = -1;
  int64_t bestScore = -1;
  for (int32_t cell = NextFrontierCell(); cell >= 0 && UnknownCount > 0; cell = NextFrontierCell()) {
    CellStamp[ToSize(cell)] = Stamp;
    const std::size_t mark = Trail.size();
    const ProbeOutcome outcome = ProbeCell(cell, depth, bestScore);
    if (outcome == ProbeOutcome::NoSolution || outcome == ProbeOutcome::Stopped) return false;
    QueueNeighboursOfCellsSetSince(mark);
  }
  return true;
}

// Probing until a round changes nothing. The first round tries every open
// cell, frontier first, or those in lines changed since trail position
// `since`, as `firstRound` says; each later round those in lines the round
// before changed. Leaves the best branch cell of the last round in
// BestCell (unchanged when nothing was tried). False when the node has no
// solution or the search stopped (interrupted, or a solution ended it).
bool Search::ProbeToFixpoint(int32_t depth, std::size_t since, FirstRound firstRound) {
  if (firstRound == FirstRound::EveryCellFrontierFirst) {
    const std::size_t mark = Trail.size();
    if (!ProbeEveryCellFrontierFirst(depth)) return false;
    if (Trail.size() == mark) return true;
    since = mark;
  }
  CollectCandidates(since);
  while (!Candidates.empty() && UnknownCount > 0) {
    Round.swap(Candidates);
    const std::size_t roundMark = Trail.size();
    BestCell = -1;
    int64_t bestScore = -1;
    for (const int32_t cell : Round) {
      if (Cell(cell) != CellState::Unknown) continue;
      const ProbeOutcome outcome = ProbeCell(cell, depth, bestScore);
      if (outcome == ProbeOutcome::NoSolution || outcome == ProbeOutcome::Stopped) return false;
    }
    if (Trail.size() == roundMark) break;
    CollectCandidates(roundMark);
  }
  return true;
}

// Gives `cell` the value `value` and runs line logic; `works` says whether
// that held. False when the search must stop (interrupted, or a solution
// met on the way ended it); the try stays in place otherwise.
bool Search::TryValue(int32_t cell, CellState value, bool& works) {
  Assign(cell, value);
  works = Propagate();
  if (Interrupted()) return false;
  if (works && UnknownCount == 0) RecordSolution();
  return !Done;
}

// Tries `cell` both ways, with line logic after each try. A value that
// leads to a contradiction gives the cell the other value; cells that both
// values set alike are set. Keeps the cell whose two tries set the most
// cells (the product of the two counts) as the best branch.
ProbeOutcome Search::ProbeCell(int32_t cell, int32_t depth, int64_t& bestScore) {
  ++Probes;
  MaxDepth = std::max(MaxDepth, depth + 1);
  const std::size_t mark = Trail.size();
  ProbeTries tries;
  if (!TryBothValues(cell, mark, tries)) {
    UndoTo(mark);
    return ProbeOutcome::Stopped;
  }
  if (depth == 0 && !RootFilledCount.empty()) {
    RootFilledCount[ToSize(cell)] = tries.FilledWorks ? static_cast<int32_t>(tries.FilledCount) : -1;
    RootEmptyCount[ToSize(cell)] = tries.EmptyWorks ? static_cast<int32_t>(tries.EmptyCount) : -1;
  }
  const ProbeOutcome outcome = SettleByTries(cell, mark, tries);
  if (outcome == ProbeOutcome::Open) ScoreBranch(cell, tries, bestScore);
  return outcome;
}

// The filled try, kept in ProbeChanges and undone, then the empty try, left
// in place. False when the search must stop.
bool Search::TryBothValues(int32_t cell, std::size_t mark, ProbeTries& tries) {
  if (!TryValue(cell, CellState::Filled, tries.FilledWorks)) return false;
  ProbeChanges.clear();
  for (std::size_t i = mark + 1; i < Trail.size(); ++i) {
    ProbeChanges.emplace_back(Trail[i], Cell(Trail[i]));
  }
  tries.FilledCount = Trail.size() - mark;
  UndoTo(mark);
  if (!TryValue(cell, CellState::Empty, tries.EmptyWorks)) return false;
  tries.EmptyCount = Trail.size() - mark;
  return true;
}

// What the two tries (the empty one still in place) settle: no solution,
// the one value that works, or the cells both set alike.
ProbeOutcome Search::SettleByTries(int32_t cell, std::size_t mark, const ProbeTries& tries) {
  if (!tries.FilledWorks && !tries.EmptyWorks) {
    UndoTo(mark);
    return ProbeOutcome::NoSolution;
  }
  if (!tries.FilledWorks) return ProbeOutcome::Settled;  // the empty try stands
  if (!tries.EmptyWorks) {
    UndoTo(mark);
    Assign(cell, CellState::Filled);
    return Propagate() ? ProbeOutcome::Settled : ProbeOutcome::NoSolution;
  }
  Common.clear();
  for (const auto& change : ProbeChanges) {
    if (Cell(change.first) == change.second) Common.push_back(change);
  }
  UndoTo(mark);
  if (Common.empty()) return ProbeOutcome::Open;
  for (const auto& [other, value] : Common) Assign(other, value);
  // Every probe starts from a state line logic has finished with.
  return Propagate() ? ProbeOutcome::Open : ProbeOutcome::NoSolution;
}

// The best branch so far is the open cell whose two tries set the most
// cells; its first value the one that set fewer.
void Search::ScoreBranch(int32_t cell, const ProbeTries& tries, int64_t& bestScore) {
  const int64_t score = static_cast<int64_t>(tries.FilledCount) * static_cast<int64_t>(tries.EmptyCount);
  if (score <= bestScore) return;
  bestScore = score;
  BestCell = cell;
  BestFirst = tries.FilledCount <= tries.EmptyCount ? CellState::Filled : CellState::Empty;
}

}  // namespace puzzle_search
