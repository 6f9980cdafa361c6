// Header checks, the colour table and stored (uncompressed) rows. The RLE
// stream lives in DecodeBmpRle.cpp, bit-field pixels in DecodeBmpMasks.cpp.
//
// The result is what the Windows loader followed by a blit into a 32-bit
// BI_RGB surface gives: 0x00RRGGBB per pixel, row 0 the top row.

#include "image/bmp/DecodeBmp.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "image/bmp/BmpLayout.h"
#include "image/bmp/ByteReader.h"

const char* DescribeBmpStatus(BmpStatus status) {
  switch (status) {
    case BmpStatus::Ok: return "ok";
    case BmpStatus::Truncated: return "the file ends before a header or colour table it needs";
    case BmpStatus::BadMagic: return "not a BMP file (no \"BM\" at the start)";
    case BmpStatus::BadHeaderSize: return "unknown bitmap header size";
    case BmpStatus::UnsupportedHeader: return "unsupported bitmap header (OS/2 2.x or 52/56-byte header)";
    case BmpStatus::BadDimensions: return "bad picture size (width <= 0 or height 0)";
    case BmpStatus::TooLarge: return "picture too large (its 32-bit surface would pass 2 GiB)";
    case BmpStatus::BadPlanes: return "bad number of planes (must be 1)";
    case BmpStatus::BadBitCount: return "unsupported bits per pixel (must be 1, 4, 8, 16, 24 or 32)";
    case BmpStatus::BadCompression: return "compression does not fit the bits per pixel";
    case BmpStatus::UnsupportedCompression: return "unsupported compression (Huffman, RLE24, JPEG, PNG or unknown)";
    case BmpStatus::BadPixelOffset: return "the pixel data offset points into the headers or past the end of the file";
    case BmpStatus::OutOfMemory: return "not enough memory for the picture";
  }
  return "unknown BMP status";
}

const char* BmpStatusName(BmpStatus status) {
  switch (status) {
    case BmpStatus::Ok: return "Ok";
    case BmpStatus::Truncated: return "Truncated";
    case BmpStatus::BadMagic: return "BadMagic";
    case BmpStatus::BadHeaderSize: return "BadHeaderSize";
    case BmpStatus::UnsupportedHeader: return "UnsupportedHeader";
    case BmpStatus::BadDimensions: return "BadDimensions";
    case BmpStatus::TooLarge: return "TooLarge";
    case BmpStatus::BadPlanes: return "BadPlanes";
    case BmpStatus::BadBitCount: return "BadBitCount";
    case BmpStatus::BadCompression: return "BadCompression";
    case BmpStatus::UnsupportedCompression: return "UnsupportedCompression";
    case BmpStatus::BadPixelOffset: return "BadPixelOffset";
    case BmpStatus::OutOfMemory: return "OutOfMemory";
  }
  return "?";
}

namespace bmp {
namespace {

constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12;  // OS/2 1.x BITMAPCOREHEADER
constexpr uint32_t InfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr uint32_t V4HeaderSize = 108;
constexpr uint32_t V5HeaderSize = 124;

constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiRle8 = 1;
constexpr uint32_t BiRle4 = 2;
constexpr uint32_t BiBitfields = 3;  // also OS/2 Huffman 1D with 1 bit
constexpr uint32_t BiJpeg = 4;       // also OS/2 RLE24 with 24 bits
constexpr uint32_t BiPng = 5;
constexpr uint32_t BiAlphaBitfields = 6;

constexpr uint64_t MaxSurfaceBytes = 0x7FFFFFFFu;

// Header sizes Windows' loader refuses although they are real formats:
// OS/2 2.x (16 and 64 bytes) and the 52/56-byte headers (V2 and V3).
bool IsRefusedHeaderSize(uint32_t size) { return size == 16 || size == 64 || size == 52 || size == 56; }

// The header fields the checks need, whichever header they came from.
struct RawHeader {
  uint32_t OffBits = 0;
  uint32_t HeaderSize = 0;
  int64_t Width = 0;
  int64_t Height = 0;
  uint16_t Planes = 0;
  uint16_t BitCount = 0;
  uint32_t Compression = BiRgb;
  uint32_t SizeImage = 0;
  uint32_t ClrUsed = 0;
  bool HasHeaderMasks = false;  // V4/V5 carry the masks in the header
  std::array<uint32_t, 3> HeaderMasks{};
};

// The file header: the magic, then bfOffBits. bfSize and the reserved words
// are ignored, as Windows ignores them.
BmpStatus ReadFileHeader(ByteReader& reader, RawHeader& header) {
  uint8_t b0 = 0;
  uint8_t b1 = 0;
  if (!reader.ReadU8(b0) || !reader.ReadU8(b1)) return BmpStatus::Truncated;
  if (b0 != 'B' || b1 != 'M') return BmpStatus::BadMagic;

  uint32_t fileSize = 0;
  uint16_t reserved1 = 0;
  uint16_t reserved2 = 0;
  if (!reader.ReadU32Le(fileSize) || !reader.ReadU16Le(reserved1) || !reader.ReadU16Le(reserved2) ||
      !reader.ReadU32Le(header.OffBits)) {
    return BmpStatus::Truncated;
  }
  return BmpStatus::Ok;
}

// The info header's first field, its size, which says which header follows;
// the whole of that header must be in the file.
BmpStatus ReadInfoHeaderSize(ByteReader& reader, RawHeader& header) {
  if (!reader.ReadU32Le(header.HeaderSize)) return BmpStatus::Truncated;
  const uint32_t size = header.HeaderSize;
  if (IsRefusedHeaderSize(size)) return BmpStatus::UnsupportedHeader;
  if (size != CoreHeaderSize && size != InfoHeaderSize && size != V4HeaderSize && size != V5HeaderSize) {
    return BmpStatus::BadHeaderSize;
  }
  if (reader.Remaining() < size - 4) return BmpStatus::Truncated;
  return BmpStatus::Ok;
}

// The 12-byte OS/2 1.x header, whose bytes ReadInfoHeaderSize has checked.
// Its sizes are 16-bit and unsigned: an OS/2 1.x picture is always
// bottom-up.
void ReadCoreHeader(ByteReader& reader, RawHeader& header) {
  uint16_t width = 0;
  uint16_t height = 0;
  reader.ReadU16Le(width);
  reader.ReadU16Le(height);
  reader.ReadU16Le(header.Planes);
  reader.ReadU16Le(header.BitCount);
  header.Width = width;
  header.Height = height;
}

// A 40-byte header or a V4/V5 one, whose bytes ReadInfoHeaderSize has
// checked; V4 and V5 also carry the bit-field masks.
void ReadInfoHeader(ByteReader& reader, RawHeader& header) {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t xDensity = 0;
  uint32_t yDensity = 0;
  uint32_t clrImportant = 0;
  reader.ReadI32Le(width);
  reader.ReadI32Le(height);
  reader.ReadU16Le(header.Planes);
  reader.ReadU16Le(header.BitCount);
  reader.ReadU32Le(header.Compression);
  reader.ReadU32Le(header.SizeImage);
  reader.ReadU32Le(xDensity);
  reader.ReadU32Le(yDensity);
  reader.ReadU32Le(header.ClrUsed);
  reader.ReadU32Le(clrImportant);
  header.Width = width;
  header.Height = height;
  if (header.HeaderSize >= V4HeaderSize) {
    header.HasHeaderMasks = true;
    for (uint32_t& mask : header.HeaderMasks) reader.ReadU32Le(mask);
  }
}

BmpStatus ReadHeaders(std::span<const uint8_t> file, RawHeader& header) {
  ByteReader reader(file);
  if (const BmpStatus status = ReadFileHeader(reader, header); status != BmpStatus::Ok) {
    return status;
  }
  if (const BmpStatus status = ReadInfoHeaderSize(reader, header); status != BmpStatus::Ok) {
    return status;
  }
  if (header.HeaderSize == CoreHeaderSize) {
    ReadCoreHeader(reader, header);
  } else {
    ReadInfoHeader(reader, header);
  }
  return BmpStatus::Ok;
}

// Which row loop a depth and compression need, or why they are refused.
BmpStatus ChooseKind(uint16_t bitCount, uint32_t compression, PixelKind& kind) {
  if (compression == BiJpeg || compression == BiPng) return BmpStatus::UnsupportedCompression;
  switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return BmpStatus::BadBitCount;
  }
  switch (compression) {
    case BiRgb:
      switch (bitCount) {
        case 1: kind = PixelKind::Indexed1; break;
        case 4: kind = PixelKind::Indexed4; break;
        case 8: kind = PixelKind::Indexed8; break;
        case 16: kind = PixelKind::Masks16; break;
        case 24: kind = PixelKind::Rgb24; break;
        default: kind = PixelKind::Rgb32; break;
      }
      return BmpStatus::Ok;
    case BiRle8:
      if (bitCount != 8) return BmpStatus::BadCompression;
      kind = PixelKind::Rle8;
      return BmpStatus::Ok;
    case BiRle4:
      if (bitCount != 4) return BmpStatus::BadCompression;
      kind = PixelKind::Rle4;
      return BmpStatus::Ok;
    case BiBitfields:
    case BiAlphaBitfields:
      if (bitCount == 16) {
        kind = PixelKind::Masks16;
        return BmpStatus::Ok;
      }
      if (bitCount == 32) {
        kind = PixelKind::Masks32;
        return BmpStatus::Ok;
      }
      // Compression 3 with one bit per pixel is OS/2's Huffman 1D coding.
      if (compression == BiBitfields && bitCount == 1) return BmpStatus::UnsupportedCompression;
      return BmpStatus::BadCompression;
    default: return BmpStatus::UnsupportedCompression;
  }
}

// What the checks have found so far. Each step below reads the headers and
// what the steps before it found, and adds its own part.
struct HeaderCheck {
  RawHeader Header;
  size_t HeadersEnd = 0;  // past the headers and any bit-field masks after them
  size_t TableEnd = 0;    // past the colour table, as long as the header says
  BmpLayout Layout;
};

// Width, height and orientation: a width above 0, a height that is neither
// 0 nor INT32_MIN (negative meaning top-down), and a 32-bit surface of at
// most MaxSurfaceBytes.
BmpStatus ProcessDimensions(HeaderCheck& check) {
  const RawHeader& header = check.Header;
  if (header.Width <= 0 || header.Height == 0 || header.Height == std::numeric_limits<int32_t>::min()) {
    return BmpStatus::BadDimensions;
  }
  const bool topDown = header.Height < 0;
  const int64_t height = topDown ? -header.Height : header.Height;
  if (static_cast<uint64_t>(header.Width) * static_cast<uint64_t>(height) * 4u > MaxSurfaceBytes) {
    return BmpStatus::TooLarge;
  }
  check.Layout.Width = static_cast<int32_t>(header.Width);
  check.Layout.Height = static_cast<int32_t>(height);
  check.Layout.TopDown = topDown;
  return BmpStatus::Ok;
}

BmpStatus ProcessPlanes(const HeaderCheck& check) {
  return check.Header.Planes == 1 ? BmpStatus::Ok : BmpStatus::BadPlanes;
}

// Depth and compression, and so the row loop.
BmpStatus ProcessPixelKind(HeaderCheck& check) {
  const RawHeader& header = check.Header;
  check.Layout.BitCount = header.BitCount;
  return ChooseKind(header.BitCount, header.Compression, check.Layout.Kind);
}

// Bit-field masks: in the V4/V5 header, or right after a 40-byte header
// (three masks, four for BI_ALPHABITFIELDS; the alpha mask is not used).
// 16-bit BI_RGB has the fixed 5-5-5 masks.
BmpStatus ProcessBitmasks(std::span<const uint8_t> file, HeaderCheck& check) {
  const RawHeader& header = check.Header;
  BmpLayout& layout = check.Layout;
  check.HeadersEnd = FileHeaderSize + header.HeaderSize;  // fits: checked by ReadHeaders
  const bool bitfields = header.Compression == BiBitfields || header.Compression == BiAlphaBitfields;
  if (bitfields) {
    if (header.HasHeaderMasks) {
      layout.Masks = header.HeaderMasks;
    } else {
      const size_t maskBytes = header.Compression == BiAlphaBitfields ? 16 : 12;
      ByteReader reader(file);
      if (!reader.Seek(check.HeadersEnd) || reader.Remaining() < maskBytes) {
        return BmpStatus::Truncated;
      }
      for (uint32_t& mask : layout.Masks) reader.ReadU32Le(mask);
      check.HeadersEnd += maskBytes;
    }
  } else if (header.BitCount == 16) {
    layout.Masks = {0x7C00u, 0x03E0u, 0x001Fu};  // 16-bit BI_RGB is 5-5-5
  }
  // 32-bit fields that are plain bytes B, G, R take the faster byte loop.
  if (layout.Kind == PixelKind::Masks32 && layout.Masks == std::array<uint32_t, 3>{0xFF0000u, 0xFF00u, 0xFFu}) {
    layout.Kind = PixelKind::Rgb32;
  }
  return BmpStatus::Ok;
}

// Colour table, right after the headers and masks. Its length is biClrUsed
// (0 meaning the depth's full size), capped at 256 entries, the most any
// picture can index; only the entries a pixel can reach are read, and those
// must be in the file. The 12-byte header has no biClrUsed and always a
// full table of 3-byte entries.
BmpStatus ProcessColorTable(size_t fileSize, HeaderCheck& check) {
  const RawHeader& header = check.Header;
  const bool core = header.HeaderSize == CoreHeaderSize;
  const size_t entrySize = core ? 3 : 4;
  uint32_t tableEntries = 0;
  if (core || header.ClrUsed == 0) {
    tableEntries = header.BitCount <= 8 ? (1u << header.BitCount) : 0u;
  } else {
    tableEntries = std::min<uint32_t>(header.ClrUsed, 256u);
  }
  uint32_t entriesToRead = 0;
  if (header.BitCount <= 8) {
    entriesToRead = std::min<uint32_t>(tableEntries, 1u << header.BitCount);
    if (check.HeadersEnd > fileSize || fileSize - check.HeadersEnd < entriesToRead * entrySize) {
      return BmpStatus::Truncated;
    }
  }
  check.TableEnd = check.HeadersEnd + tableEntries * entrySize;
  check.Layout.PaletteOffset = check.HeadersEnd;
  check.Layout.PaletteEntrySize = entrySize;
  check.Layout.PaletteEntries = entriesToRead;
  return BmpStatus::Ok;
}

// Pixel data: at bfOffBits, or right after the colour table when
// bfOffBits is 0. It may overlap the colour table (a table longer than the
// gap before the pixels) but not the headers, and may not start past the
// end of the file.
BmpStatus LocatePixelData(size_t fileSize, HeaderCheck& check) {
  const RawHeader& header = check.Header;
  BmpLayout& layout = check.Layout;
  const size_t pixelOffset = header.OffBits == 0 ? check.TableEnd : header.OffBits;
  if (pixelOffset < check.HeadersEnd || pixelOffset > fileSize) return BmpStatus::BadPixelOffset;

  size_t pixelBytes = fileSize - pixelOffset;
  if ((layout.Kind == PixelKind::Rle4 || layout.Kind == PixelKind::Rle8) && header.SizeImage != 0) {
    // An RLE stream ends at biSizeImage when that comes before the end of
    // the file.
    pixelBytes = std::min<size_t>(pixelBytes, header.SizeImage);
  }
  layout.PixelOffset = pixelOffset;
  layout.PixelBytes = pixelBytes;
  // Bytes per stored row, padded to 4; the surface check bounds it.
  const uint64_t stride = (static_cast<uint64_t>(header.Width) * header.BitCount + 31u) / 32u * 4u;
  layout.Stride = static_cast<size_t>(stride);
  return BmpStatus::Ok;
}

}  // namespace

BmpStatus ValidateBmp(std::span<const uint8_t> file, BmpLayout& layout) {
  return ValidateBmp(file, file.size(), layout);
}

// The steps run in the order of their refusals: the first that fails gives
// the status, and `layout` is only written once all have passed.
BmpStatus ValidateBmp(std::span<const uint8_t> head, size_t fileSize, BmpLayout& layout) {
  // Every byte the checks read lies within the first BmpHeadBytes.
  if (head.size() < std::min(fileSize, BmpHeadBytes)) return BmpStatus::Truncated;
  const std::span<const uint8_t> file = head.first(std::min(head.size(), fileSize));

  HeaderCheck check;
  BmpStatus status = ReadHeaders(file, check.Header);
  if (status == BmpStatus::Ok) status = ProcessDimensions(check);
  if (status == BmpStatus::Ok) status = ProcessPlanes(check);
  if (status == BmpStatus::Ok) status = ProcessPixelKind(check);
  if (status == BmpStatus::Ok) status = ProcessBitmasks(file, check);
  if (status == BmpStatus::Ok) status = ProcessColorTable(fileSize, check);
  if (status == BmpStatus::Ok) status = LocatePixelData(fileSize, check);
  if (status == BmpStatus::Ok) layout = check.Layout;
  return status;
}

namespace {

std::array<uint32_t, 256> ReadPalette(std::span<const uint8_t> file, const BmpLayout& layout) {
  // Entries the table does not have stay 0: an index past the table is black.
  std::array<uint32_t, 256> palette{};
  ByteReader reader(file);
  reader.Seek(layout.PaletteOffset);
  for (uint32_t i = 0; i < layout.PaletteEntries; ++i) {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    reader.ReadU8(blue);
    reader.ReadU8(green);
    reader.ReadU8(red);
    if (layout.PaletteEntrySize == 4) reader.Skip(1);
    palette[i] = (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
  }
  return palette;
}

void DecodeRow1(const uint8_t* row, uint32_t* out, int32_t width, const uint32_t* palette) {
  const int32_t fullBytes = width / 8;
  for (int32_t b = 0; b < fullBytes; ++b) {
    const uint32_t v = row[b];
    out[0] = palette[(v >> 7) & 1u];
    out[1] = palette[(v >> 6) & 1u];
    out[2] = palette[(v >> 5) & 1u];
    out[3] = palette[(v >> 4) & 1u];
    out[4] = palette[(v >> 3) & 1u];
    out[5] = palette[(v >> 2) & 1u];
    out[6] = palette[(v >> 1) & 1u];
    out[7] = palette[v & 1u];
    out += 8;
  }
  const int32_t rest = width % 8;
  if (rest != 0) {
    const uint32_t v = row[fullBytes];
    for (int32_t i = 0; i < rest; ++i) out[i] = palette[(v >> (7 - i)) & 1u];
  }
}

void DecodeRow4(const uint8_t* row, uint32_t* out, int32_t width, const uint32_t* palette) {
  const int32_t fullBytes = width / 2;
  for (int32_t b = 0; b < fullBytes; ++b) {
    const uint32_t v = row[b];
    out[0] = palette[v >> 4];
    out[1] = palette[v & 15u];
    out += 2;
  }
  if (width % 2 != 0) out[0] = palette[row[fullBytes] >> 4];
}

void DecodeRow8(const uint8_t* row, uint32_t* out, int32_t width, const uint32_t* palette) {
  for (int32_t x = 0; x < width; ++x) out[x] = palette[row[x]];
}

// Four pixels (12 bytes B, G, R, B, G, R...) are three 32-bit loads; the
// pixels are cut out of them with shifts, instead of a load per byte.
void DecodeRow24(const uint8_t* row, uint32_t* out, int32_t width) {
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    const uint32_t w0 = LoadU32Le(row);      // B0 G0 R0 B1
    const uint32_t w1 = LoadU32Le(row + 4);  // G1 R1 B2 G2
    const uint32_t w2 = LoadU32Le(row + 8);  // R2 B3 G3 R3
    out[x] = w0 & 0xFFFFFFu;
    out[x + 1] = (w0 >> 24) | ((w1 & 0xFFFFu) << 8);
    out[x + 2] = (w1 >> 16) | ((w2 & 0xFFu) << 16);
    out[x + 3] = w2 >> 8;
    row += 12;
  }
  for (; x < width; ++x) {
    out[x] = (uint32_t{row[2]} << 16) | (uint32_t{row[1]} << 8) | row[0];
    row += 3;
  }
}

void DecodeRow32(const uint8_t* row, uint32_t* out, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    out[x] = LoadU32Le(row) & 0xFFFFFFu;
    row += 4;
  }
}

// Rows are read and decoded a band at a time, so pixel data read from a
// file passes through a buffer that stays in the cache.
constexpr size_t BandBytes = size_t{512} << 10;

// Runs `decodeRow(rowBytes, out)` for every stored row. A row the data
// holds only part of is decoded from a zero-filled copy; rows past the end
// of the data get `missingPixel`, the colour a row of zero bytes gives.
template <typename RowDecoder>
void DecodeStoredRows(const BmpPixelSource& source, const BmpLayout& layout, BmpTarget target, uint32_t missingPixel,
                      RowDecoder decodeRow) {
  const size_t width = static_cast<size_t>(layout.Width);
  const size_t rowBytes = (width * layout.BitCount + 7) / 8;
  const size_t height = static_cast<size_t>(layout.Height);
  const size_t rowsPerBand = std::max<size_t>(1, BandBytes / layout.Stride);
  std::vector<uint8_t> partial;
  for (size_t bandStart = 0; bandStart < height; bandStart += rowsPerBand) {
    const size_t bandRows = std::min(rowsPerBand, height - bandStart);
    // Offsets stay below the data's length, which a span holds.
    const uint64_t bandOffset = static_cast<uint64_t>(bandStart) * layout.Stride;
    const std::span<const uint8_t> band = bandOffset < layout.PixelBytes
                                              ? source(static_cast<size_t>(bandOffset), bandRows * layout.Stride)
                                              : std::span<const uint8_t>();
    const uint64_t available = band.size();
    for (size_t r = bandStart; r < bandStart + bandRows; ++r) {
      const size_t outRow = layout.TopDown ? r : height - 1 - r;
      uint32_t* out = target.Top + static_cast<std::ptrdiff_t>(outRow) * target.RowStep;
      const uint64_t start = static_cast<uint64_t>(r - bandStart) * layout.Stride;
      if (start <= available && available - start >= rowBytes) {
        decodeRow(band.data() + start, out);
      } else if (start < available) {
        partial.assign(rowBytes, 0);
        std::memcpy(partial.data(), band.data() + start, static_cast<size_t>(available - start));
        decodeRow(partial.data(), out);
      } else {
        std::fill(out, out + width, missingPixel);
      }
    }
  }
}

void FillTarget(const BmpLayout& layout, BmpTarget target, uint32_t value) {
  const size_t width = static_cast<size_t>(layout.Width);
  for (int32_t y = 0; y < layout.Height; ++y) {
    uint32_t* row = target.Top + static_cast<std::ptrdiff_t>(y) * target.RowStep;
    std::fill(row, row + width, value);
  }
}

}  // namespace

void DecodeBmpPixels(std::span<const uint8_t> file, const BmpLayout& layout, BmpTarget target) {
  const std::span<const uint8_t> data = file.subspan(layout.PixelOffset, layout.PixelBytes);
  DecodeBmpPixels(file, layout, target, [data](size_t offset, size_t length) {
    return offset < data.size() ? data.subspan(offset, std::min(length, data.size() - offset))
                                : std::span<const uint8_t>();
  });
}

void DecodeBmpPixels(std::span<const uint8_t> head, const BmpLayout& layout, BmpTarget target,
                     const BmpPixelSource& data) {
  const std::array<uint32_t, 256> palette = ReadPalette(head, layout);
  const int32_t width = layout.Width;
  const uint32_t* pal = palette.data();
  switch (layout.Kind) {
    case PixelKind::Rle4:
    case PixelKind::Rle8:
      FillTarget(layout, target, palette[0]);  // pixels the stream never writes
      DecodeRle(data, layout.PixelBytes, layout, palette, target);
      break;
    case PixelKind::Indexed1:
      DecodeStoredRows(data, layout, target, palette[0],
                       [&](const uint8_t* row, uint32_t* out) { DecodeRow1(row, out, width, pal); });
      break;
    case PixelKind::Indexed4:
      DecodeStoredRows(data, layout, target, palette[0],
                       [&](const uint8_t* row, uint32_t* out) { DecodeRow4(row, out, width, pal); });
      break;
    case PixelKind::Indexed8:
      DecodeStoredRows(data, layout, target, palette[0],
                       [&](const uint8_t* row, uint32_t* out) { DecodeRow8(row, out, width, pal); });
      break;
    case PixelKind::Rgb24:
      DecodeStoredRows(data, layout, target, 0,
                       [&](const uint8_t* row, uint32_t* out) { DecodeRow24(row, out, width); });
      break;
    case PixelKind::Rgb32:
      DecodeStoredRows(data, layout, target, 0,
                       [&](const uint8_t* row, uint32_t* out) { DecodeRow32(row, out, width); });
      break;
    case PixelKind::Masks16:
    case PixelKind::Masks32: {
      const std::array<MaskChannel, 3> channels{MakeMaskChannel(layout.Masks[0]), MakeMaskChannel(layout.Masks[1]),
                                                MakeMaskChannel(layout.Masks[2])};
      if (layout.Kind == PixelKind::Masks16) {
        DecodeStoredRows(data, layout, target, 0,
                         [&](const uint8_t* row, uint32_t* out) { DecodeMaskRow16(row, out, width, channels); });
      } else {
        DecodeStoredRows(data, layout, target, 0,
                         [&](const uint8_t* row, uint32_t* out) { DecodeMaskRow32(row, out, width, channels); });
      }
      break;
    }
  }
}

}  // namespace bmp

BmpStatus DecodeBmp(std::span<const uint8_t> file, BmpImage& image) {
  using namespace bmp;
  BmpLayout layout;
  if (const BmpStatus status = ValidateBmp(file, layout); status != BmpStatus::Ok) return status;
  try {
    std::vector<uint32_t> pixels(static_cast<size_t>(layout.Width) * static_cast<size_t>(layout.Height));
    DecodeBmpPixels(file, layout, BmpTarget{pixels.data(), layout.Width});
    image.Width = layout.Width;
    image.Height = layout.Height;
    image.Pixels = std::move(pixels);
  } catch (const std::bad_alloc&) {
    return BmpStatus::OutOfMemory;
  }
  return BmpStatus::Ok;
}

BmpStatus SummarizeBmp(std::span<const uint8_t> head, size_t fileSize, BmpSummary& summary) {
  bmp::BmpLayout layout;
  const BmpStatus status = bmp::ValidateBmp(head, fileSize, layout);
  if (status == BmpStatus::Ok) summary = BmpSummary{layout.Width, layout.Height, layout.PixelOffset, layout.PixelBytes};
  return status;
}

// The headers are checked again rather than handed over from SummarizeBmp:
// the check reads only the head and allocates nothing, and the layout it
// makes stays inside the decoder.
BmpStatus DecodeBmpInBands(std::span<const uint8_t> head, size_t fileSize, BmpTarget target,
                           const BmpPixelSource& data) {
  bmp::BmpLayout layout;
  const BmpStatus status = bmp::ValidateBmp(head, fileSize, layout);
  if (status == BmpStatus::Ok) bmp::DecodeBmpPixels(head, layout, target, data);
  return status;
}
