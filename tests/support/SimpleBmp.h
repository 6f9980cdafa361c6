#pragma once
// Everyday BMP files for the stage and program tests: a 40-byte header,
// uncompressed, rows stored bottom row first; a shorthand for MakeBmp.

#include <cstdint>
#include <string>
#include <vector>

// A 24-bit file of `width` × `height` pixels 0x00RRGGBB, `pixels` top row first.
std::string SimpleBmp24(int32_t width, int32_t height, const std::vector<uint32_t>& pixels);

// A 32-bit file; the top byte of each value is stored as given.
std::string SimpleBmp32(int32_t width, int32_t height, const std::vector<uint32_t>& pixels);

// An 8-bit file with the colour table `palette` (0x00RRGGBB entries) and one
// index per pixel, top row first.
std::string SimpleBmp8(int32_t width, int32_t height, const std::vector<uint8_t>& indexes,
                       const std::vector<uint32_t>& palette);

// A 1-bit file of black (index 0) and white (index 1) pixels, for large
// pictures in small files: every byte of stored row r (r = 0 the bottom row)
// is storedRowByte(r), each bit one pixel, the first pixel in the top bit.
std::string SimpleBmp1(int32_t width, int32_t height, uint8_t (*storedRowByte)(int32_t row));
