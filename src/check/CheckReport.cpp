#include "check/CheckReport.h"

#include <algorithm>
#include <cstdio>

#include "check/MessageText.h"
#include "core/Checked.h"

namespace {

std::string Plural(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

namespace {

thread_local OutputRecord* CurrentRecord = nullptr;

void Write(bool toStandardError, const std::string& text) {
  if (toStandardError) {
    // Standard output first, so that the two streams keep their order.
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
}

// Prints `text` now, or keeps a copy in the thread's record for later.
void Print(bool toStandardError, const std::string& text) {
  OutputRecord* record = CurrentRecord;
  if (record == nullptr) {
    Write(toStandardError, text);
    return;
  }
  const std::lock_guard<std::mutex> hold(record->Lock);
  if (record->PassThrough) {
    Write(toStandardError, text);
  } else {
    record->Pieces.push_back({toStandardError, text});
  }
}

}  // namespace

void PrintOutput(const std::string& text) { Print(false, text); }

void FlushOutput() {
  OutputRecord* record = CurrentRecord;
  if (record == nullptr) {
    std::fflush(stdout);
    return;
  }
  const std::lock_guard<std::mutex> hold(record->Lock);
  if (record->PassThrough) std::fflush(stdout);
}

void SetOutputRecord(OutputRecord* record) { CurrentRecord = record; }

void ReleaseOutputRecord(OutputRecord& record) {
  const std::lock_guard<std::mutex> hold(record.Lock);
  if (record.PassThrough) return;
  for (const OutputPiece& piece : record.Pieces) Write(piece.ToStandardError, piece.Text);
  std::fflush(stdout);
  record.Pieces.clear();
  record.Pieces.shrink_to_fit();
  record.PassThrough = true;
}

void PrintCheckError(const std::string& text) {
  std::string line = "velmora-check: ";
  // What the callers quote is escaped already; a control byte left over
  // still must not break the line.
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value == 0x7F) {
      line += QuotedText(std::string_view(&byte, 1));
    } else {
      line += byte;
    }
  }
  line += '\n';
  Print(true, line);
}

void PrintFileError(const std::string& name, const std::string& what) {
  PrintCheckError(ShownName(name) + ": " + what);
}

std::string FormatSeconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

CellPlace FirstDifference(int32_t width, const SolveResult& result) {
  if (width <= 0) return {};
  const std::size_t count = std::min(result.First.size(), result.Second.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (result.First[i] != result.Second[i]) {
      const int32_t index = static_cast<int32_t>(i);
      return CellPlace{index / width + 1, index % width + 1};
    }
  }
  return {};
}

std::string FormatVerdictLine(const std::string& name, int32_t width, int32_t height, const SolveResult& result,
                              double timeLimitSeconds) {
  std::string line = ShownName(name) + ": " + std::to_string(width) + "x" + std::to_string(height) + ": ";
  switch (result.Outcome) {
    case Verdict::Unique:
      if (result.LineLogicAlone) {
        line += "unique, solved by line logic alone";
      } else {
        line += "unique, needs guessing " + Plural(result.GuessDepth, "level", "levels") + " deep (" +
                Plural(result.SearchNodes, "search node", "search nodes") + ", " +
                Plural(result.Probes, "probe", "probes") + ")";
      }
      break;
    case Verdict::NotUnique: {
      const CellPlace place = FirstDifference(width, result);
      line += "NOT unique; two solutions first differ at row " + std::to_string(place.Row) + ", column " +
              std::to_string(place.Column);
      break;
    }
    case Verdict::NoSolution:
      line +=
          "no solution: " + (result.Problem.empty() ? std::string("the clues contradict each other") : result.Problem);
      break;
    case Verdict::Undecided:
      line += "undecided within the time limit of " + FormatSeconds(timeLimitSeconds) + " s";
      break;
  }
  line += '\n';
  return line;
}

namespace {

std::string FormatEitherCount(const SolveResult& result) {
  if (result.OpenCount == 0) return "  " + Plural(result.EitherCount, "cell", "cells") + " can go either way\n";
  return "  at least " + Plural(result.EitherCount, "cell", "cells") + " can go either way (" +
         Plural(result.OpenCount, "more cell", "more cells") + " not settled in the time allowed)\n";
}

}  // namespace

std::string FormatEitherGrid(int32_t width, int32_t height, const SolveResult& result) {
  if (result.CellStatus.empty()) return "";
  const std::size_t count = ToSize(CheckedMul(width, height));
  std::string text = FormatEitherCount(result);
  text += "  (# filled, . empty, ? either way, + not settled in time)\n";
  text.reserve(text.size() + count + 3 * ToSize(height));
  for (int32_t y = 0; y < height; ++y) {
    text += "  ";
    for (int32_t x = 0; x < width; ++x) {
      const std::size_t i = ToSize(y) * ToSize(width) + ToSize(x);
      const EitherStatus status = i < result.CellStatus.size() ? result.CellStatus[i] : EitherStatus::Open;
      if (status == EitherStatus::Either) {
        text += '?';
      } else if (status == EitherStatus::Open) {
        text += '+';
      } else {
        text += i < result.First.size() && result.First[i] == Cell::Filled ? '#' : '.';
      }
    }
    text += '\n';
  }
  return text;
}
