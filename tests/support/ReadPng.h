#pragma once
// A small PNG reader for the tests: enough to read the BMP suite's
// reference renderings (grey, palette, RGB and RGBA; 1 to 16 bits; not
// interlaced). Uses zlib for the compressed data.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PngImage {
  int32_t Width = 0;
  int32_t Height = 0;
  // Width × Height values 0xAARRGGBB, row 0 the top row. 16-bit samples
  // keep their high byte; grey is spread to R, G and B; alpha comes from
  // the alpha channel or a tRNS chunk, 255 otherwise.
  std::vector<uint32_t> Pixels;
};

// Decodes `file`; on failure returns false and puts the reason in `error`.
bool ReadPng(std::span<const uint8_t> file, PngImage& image, std::string& error);

// Reads a whole file into `bytes`; false if it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
