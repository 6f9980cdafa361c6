#include "support/ReadPng.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

uint32_t ReadBe32(std::span<const uint8_t> bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
         uint32_t{bytes[at + 3]};
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

bool Fail(std::string& error, const std::string& why) {
  error = why;
  return false;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool ReadPng(std::span<const uint8_t> file, PngImage& image, std::string& error) {
  static constexpr std::array<uint8_t, 8> Signature{137, 80, 78, 71, 13, 10, 26, 10};
  if (file.size() < 8 || !std::equal(Signature.begin(), Signature.end(), file.begin())) {
    return Fail(error, "not a PNG file");
  }

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;
  uint32_t colourType = 0;
  bool haveHeader = false;
  bool haveEnd = false;
  std::vector<uint8_t> compressed;
  std::vector<uint32_t> palette;  // 0xAARRGGBB
  std::vector<uint8_t> transparency;

  size_t at = 8;
  while (!haveEnd) {
    if (file.size() - at < 12) return Fail(error, "chunk header past the end");
    const uint32_t length = ReadBe32(file, at);
    if (length > file.size() - at - 12) return Fail(error, "chunk past the end");
    const std::span<const uint8_t> type = file.subspan(at + 4, 4);
    const std::span<const uint8_t> body = file.subspan(at + 8, length);
    const uint32_t storedCrc = ReadBe32(file, at + 8 + length);
    const uLong crc = crc32(0L, type.data(), 4);
    if (crc32(crc, body.data(), static_cast<uInt>(body.size())) != storedCrc) {
      return Fail(error, "chunk CRC mismatch");
    }
    const std::string name(type.begin(), type.end());
    if (name == "IHDR") {
      if (length != 13) return Fail(error, "bad IHDR");
      width = ReadBe32(body, 0);
      height = ReadBe32(body, 4);
      depth = body[8];
      colourType = body[9];
      if (body[10] != 0 || body[11] != 0) return Fail(error, "unknown compression or filter");
      if (body[12] != 0) return Fail(error, "interlaced PNG not supported");
      if (width == 0 || height == 0 || width > 1u << 16 || height > 1u << 16) {
        return Fail(error, "unreasonable size");
      }
      haveHeader = true;
    } else if (name == "PLTE") {
      palette.clear();
      for (size_t i = 0; i + 2 < body.size(); i += 3) {
        palette.push_back(0xFF000000u | (uint32_t{body[i]} << 16) | (uint32_t{body[i + 1]} << 8) | body[i + 2]);
      }
    } else if (name == "tRNS") {
      transparency.assign(body.begin(), body.end());
    } else if (name == "IDAT") {
      compressed.insert(compressed.end(), body.begin(), body.end());
    } else if (name == "IEND") {
      haveEnd = true;
    }
    at += 12 + length;
  }
  if (!haveHeader) return Fail(error, "no IHDR");

  uint32_t channels = 0;
  switch (colourType) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return Fail(error, "unknown colour type");
  }
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) {
    return Fail(error, "unknown bit depth");
  }
  const size_t bitsPerPixel = size_t{channels} * depth;
  const size_t rowBytes = (bitsPerPixel * width + 7) / 8;
  const size_t pixelBytes = std::max<size_t>(1, bitsPerPixel / 8);

  std::vector<uint8_t> raw((rowBytes + 1) * height);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK ||
      rawSize != raw.size()) {
    return Fail(error, "bad compressed data");
  }

  // Undo the row filters in place.
  std::vector<uint8_t> previous(rowBytes, 0);
  std::vector<uint8_t> rows(rowBytes * height);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t filter = raw[y * (rowBytes + 1)];
    const uint8_t* in = &raw[y * (rowBytes + 1) + 1];
    uint8_t* out = &rows[y * rowBytes];
    for (size_t i = 0; i < rowBytes; ++i) {
      const int left = i >= pixelBytes ? out[i - pixelBytes] : 0;
      const int up = previous[i];
      const int upLeft = i >= pixelBytes ? previous[i - pixelBytes] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = left; break;
        case 2: predicted = up; break;
        case 3: predicted = (left + up) / 2; break;
        case 4: predicted = Paeth(left, up, upLeft); break;
        default: return Fail(error, "unknown row filter");
      }
      out[i] = static_cast<uint8_t>(in[i] + predicted);
    }
    std::copy(out, out + rowBytes, previous.begin());
  }

  // Sample `c` of pixel `x` in row `row`, as 8 bits (16 keep the high byte)
  // or, for depths under 8, as the raw value.
  auto sample = [&](const uint8_t* row, size_t x, size_t c) -> uint32_t {
    const size_t index = x * channels + c;
    if (depth == 8) return row[index];
    if (depth == 16) return row[index * 2];
    const size_t bit = index * depth;
    const uint32_t byte = row[bit / 8];
    return (byte >> (8 - depth - bit % 8)) & ((1u << depth) - 1u);
  };
  auto sample16 = [&](const uint8_t* row, size_t x, size_t c) -> uint32_t {
    const size_t index = (x * channels + c) * 2;
    return (uint32_t{row[index]} << 8) | row[index + 1];
  };
  auto greyTo8 = [&](uint32_t v) -> uint32_t {
    if (depth >= 8) return v;
    return v * 255u / ((1u << depth) - 1u);
  };

  image.Width = static_cast<int32_t>(width);
  image.Height = static_cast<int32_t>(height);
  image.Pixels.assign(size_t{width} * height, 0);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = &rows[y * rowBytes];
    for (size_t x = 0; x < width; ++x) {
      uint32_t r = 0;
      uint32_t g = 0;
      uint32_t b = 0;
      uint32_t a = 255;
      switch (colourType) {
        case 0: {
          const uint32_t raw0 = depth == 16 ? sample16(row, x, 0) : sample(row, x, 0);
          r = g = b = depth == 16 ? raw0 >> 8 : greyTo8(raw0);
          if (transparency.size() >= 2 && raw0 == ((uint32_t{transparency[0]} << 8) | transparency[1])) a = 0;
          break;
        }
        case 2: {
          r = sample(row, x, 0);
          g = sample(row, x, 1);
          b = sample(row, x, 2);
          if (transparency.size() >= 6) {
            auto key = [&](size_t c) { return (uint32_t{transparency[c * 2]} << 8) | transparency[c * 2 + 1]; };
            const bool match = depth == 16 ? sample16(row, x, 0) == key(0) && sample16(row, x, 1) == key(1) &&
                                                 sample16(row, x, 2) == key(2)
                                           : r == key(0) && g == key(1) && b == key(2);
            if (match) a = 0;
          }
          break;
        }
        case 3: {
          const uint32_t index = sample(row, x, 0);
          if (index >= palette.size()) return Fail(error, "palette index past the table");
          const uint32_t entry = palette[index];
          r = (entry >> 16) & 0xFFu;
          g = (entry >> 8) & 0xFFu;
          b = entry & 0xFFu;
          if (index < transparency.size()) a = transparency[index];
          break;
        }
        case 4:
          r = g = b = sample(row, x, 0);
          a = sample(row, x, 1);
          break;
        default:
          r = sample(row, x, 0);
          g = sample(row, x, 1);
          b = sample(row, x, 2);
          a = sample(row, x, 3);
          break;
      }
      image.Pixels[y * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return true;
}
