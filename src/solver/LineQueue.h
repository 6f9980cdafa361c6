#pragma once
// The lines waiting for line logic: first in, first out, each at most once.
// A line whose cells change while it waits is solved once, with all of the
// changes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Checked.h"

class LineQueue {
 public:
  // Empty, for the lines 0..lineCount-1.
  void Reset(std::size_t lineCount) {
    Ring.assign(lineCount, 0);
    Queued.assign(lineCount, 0);
    Head = 0;
    Count = 0;
  }

  bool Empty() const { return Count == 0; }

  // Queues `line` unless it waits already.
  void Push(int32_t line) {
    const std::size_t index = ToSize(line);
    if (Queued[index] != 0) return;
    Queued[index] = 1;
    // Each line is queued at most once, so the slot wraps at most once.
    std::size_t slot = Head + Count;
    if (slot >= Ring.size()) slot -= Ring.size();
    Ring[slot] = line;
    ++Count;
  }

  // The line that has waited longest, taken off the queue.
  int32_t Pop() {
    const int32_t line = Ring[Head];
    Head = Head + 1 == Ring.size() ? 0 : Head + 1;
    --Count;
    Queued[ToSize(line)] = 0;
    return line;
  }

  void Clear() {
    while (!Empty()) Pop();
  }

 private:
  std::vector<int32_t> Ring;    // the waiting lines from Head on, wrapping
  std::vector<uint8_t> Queued;  // by line: 1 while it waits
  std::size_t Head = 0;
  std::size_t Count = 0;
};
