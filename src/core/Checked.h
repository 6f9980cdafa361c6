#pragma once
// Checked 32-bit arithmetic and checked indexing. Sizes, counts and indexes
// are signed 32-bit values; an operation that leaves that range, or an index
// outside its array, ends the run with the standard error report.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/FailRun.h"

inline int32_t CheckedAdd(int32_t a, int32_t b) {
  int32_t result;
  if (__builtin_add_overflow(a, b, &result)) FailOverflow();
  return result;
}

inline int32_t CheckedSub(int32_t a, int32_t b) {
  int32_t result;
  if (__builtin_sub_overflow(a, b, &result)) FailOverflow();
  return result;
}

inline int32_t CheckedMul(int32_t a, int32_t b) {
  int32_t result;
  if (__builtin_mul_overflow(a, b, &result)) FailOverflow();
  return result;
}

// A 64-bit result that must fit in 32 bits, such as a size worked out in
// 64 bits because a step on the way can leave the 32-bit range.
inline int32_t CheckedNarrow(int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) FailOverflow();
  return static_cast<int32_t>(value);
}

// Signed division truncated toward zero; INT32_MIN / -1 and / 0 fail.
inline int32_t CheckedDiv(int32_t a, int32_t b) {
  if (b == 0 || (a == INT32_MIN && b == -1)) FailOverflow();
  return a / b;
}

// A non-negative 32-bit count as a size_t, for sizing containers.
inline std::size_t ToSize(int32_t count) {
  if (count < 0) FailOverflow();
  return static_cast<std::size_t>(count);
}

// Element `index` of `values`, or the end of the run.
template <typename T>
inline T& CheckedAt(std::vector<T>& values, int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= values.size()) FailIndex();
  return values[static_cast<std::size_t>(index)];
}

template <typename T>
inline const T& CheckedAt(const std::vector<T>& values, int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= values.size()) FailIndex();
  return values[static_cast<std::size_t>(index)];
}

// `count` elements of `values` from `first`, or the end of the run.
template <typename T>
inline std::span<T> CheckedSlice(std::span<T> values, std::size_t first, std::size_t count) {
  if (first > values.size() || values.size() - first < count) FailIndex();
  return values.subspan(first, count);
}
