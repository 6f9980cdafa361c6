#pragma once
// Shared pieces of the BMP decoder tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/bmp/DecodeBmp.h"
#include "support/MakeBmp.h"

namespace bmptest {

// A colour-table entry that is never black and differs for every index, so
// a test can tell "entry 0" from "black" and any entry from any other.
inline uint32_t Entry(uint32_t index) {
  return (((0x40u + index) & 0xFFu) << 16) | ((index & 0xFFu) << 8) | (0xFFu - (index & 0xFFu));
}

inline std::vector<uint32_t> Table(uint32_t count) {
  std::vector<uint32_t> table;
  for (uint32_t i = 0; i < count; ++i) table.push_back(Entry(i));
  return table;
}

// Rows of indexes -> the colours they stand for; an index past the table
// is black.
inline std::vector<uint32_t> Colours(const std::vector<std::vector<uint32_t>>& rows,
                                     const std::vector<uint32_t>& table) {
  std::vector<uint32_t> out;
  for (const auto& row : rows) {
    for (uint32_t index : row) out.push_back(index < table.size() ? table[index] : 0u);
  }
  return out;
}

inline std::vector<uint32_t> Flatten(const std::vector<std::vector<uint32_t>>& rows) {
  std::vector<uint32_t> out;
  for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

// Decodes `file` and checks the size and every pixel (top row first).
inline void ExpectPicture(const std::vector<uint8_t>& file, int32_t width, int32_t height,
                          const std::vector<uint32_t>& expected) {
  BmpImage image;
  const BmpStatus status = DecodeBmp(file, image);
  ASSERT_EQ(status, BmpStatus::Ok) << DescribeBmpStatus(status);
  ASSERT_EQ(image.Width, width);
  ASSERT_EQ(image.Height, height);
  ASSERT_EQ(image.Pixels.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const size_t x = i % static_cast<size_t>(width);
    const size_t y = i / static_cast<size_t>(width);
    ASSERT_EQ(image.Pixels[i], expected[i])
        << "at x=" << x << " y=" << y << std::hex << ": got 0x" << image.Pixels[i] << ", want 0x" << expected[i];
  }
}

}  // namespace bmptest
