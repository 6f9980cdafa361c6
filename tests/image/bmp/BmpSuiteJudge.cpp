// Judging the decoder against the BMP suite; see BmpSuiteJudge.h.

#include "image/bmp/BmpSuiteJudge.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "support/ReadPng.h"
#include "support/TestData.h"

namespace bmpsuite {

namespace fs = std::filesystem;

std::string SuiteDir() { return BmpSuiteDir(); }

// ---- What the oracle and the suite say -------------------------------------

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

// "folder/file" -> columns of a TSV file with a header line and the folder
// and file name in its first two columns.
std::map<std::string, std::vector<std::string>> ReadTsv(const std::string& path) {
  std::map<std::string, std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (header) {
      header = false;
      continue;
    }
    if (line.empty()) continue;
    std::vector<std::string> fields = SplitTabs(line);
    if (fields.size() < 2) continue;
    rows[fields[0] + "/" + fields[1]] = fields;
  }
  return rows;
}

const std::map<std::string, std::vector<std::string>>& Comparison() {
  static const std::map<std::string, std::vector<std::string>> comparison = ReadTsv(SuiteDir() + "/comparison.tsv");
  return comparison;
}

}  // namespace

const std::map<std::string, OracleLine>& Oracle() {
  static const std::map<std::string, OracleLine> oracle = [] {
    std::map<std::string, OracleLine> lines;
    for (const auto& [key, fields] : ReadTsv(SuiteDir() + "/oracle/oracle.tsv")) {
      OracleLine line;
      line.Accepted = fields.size() > 2 && fields[2] == "ok";
      if (line.Accepted && fields.size() > 4) {
        line.Width = std::stoi(fields[3]);
        line.Height = std::stoi(fields[4]);
      }
      lines[key] = line;
    }
    return lines;
  }();
  return oracle;
}

// The suite's note on how Wine's result compares with the reference.
std::string ComparisonNote(const std::string& key) {
  const auto found = Comparison().find(key);
  if (found == Comparison().end() || found->second.size() < 9) return "";
  return found->second[8];
}

// The reference PNG the suite names for a file ("" when it has none).
std::string ReferenceFor(const std::string& key) {
  const auto found = Comparison().find(key);
  if (found == Comparison().end() || found->second.size() < 5) return "";
  std::string name = found->second[4];
  const size_t space = name.find(' ');
  if (space != std::string::npos) name.resize(space);  // "pal1.png (counterpart)"
  if (name == "-") return "";
  return name;
}

const std::map<std::string, BmpStatus> ExpectedRefusals = {
    {"q/pal1huffmsb.bmp", BmpStatus::UnsupportedHeader},  // OS/2 2.x header, Huffman 1D
    {"q/pal2.bmp", BmpStatus::BadBitCount},               // 2 bits per pixel
    {"q/pal2color.bmp", BmpStatus::BadBitCount},
    {"q/pal8os2v2-16.bmp", BmpStatus::UnsupportedHeader},  // OS/2 2.x, 16 bytes
    {"q/pal8os2v2-sz.bmp", BmpStatus::UnsupportedHeader},  // OS/2 2.x, 64 bytes
    {"q/pal8os2v2.bmp", BmpStatus::UnsupportedHeader},
    {"q/rgb24jpeg.bmp", BmpStatus::UnsupportedCompression},  // BI_JPEG
    {"q/rgb24png.bmp", BmpStatus::UnsupportedCompression},   // BI_PNG
    {"q/rgb24rle24.bmp", BmpStatus::UnsupportedHeader},      // OS/2 2.x header, RLE24
    {"q/rgb32h52.bmp", BmpStatus::UnsupportedHeader},        // 52-byte header
    {"q/rgba32h56.bmp", BmpStatus::UnsupportedHeader},       // 56-byte header
    {"q/rgba64.bmp", BmpStatus::BadBitCount},                // 64 bits per pixel
    {"b/badbitcount.bmp", BmpStatus::BadBitCount},
    {"b/badheadersize.bmp", BmpStatus::BadHeaderSize},  // 66-byte header
    {"b/badplanes.bmp", BmpStatus::BadPlanes},
    {"b/badwidth.bmp", BmpStatus::BadDimensions},  // negative width
    {"b/reallybig.bmp", BmpStatus::TooLarge},      // 3000000 x 2000000
};

const std::map<std::string, WineDefect> WineDefects = {
    {"g/pal8topdown.bmp", {WineFault::AllBlack, "Wine loads no pixels for a top-down picture (all black)"}},
    {"b/rletopdown.bmp", {WineFault::AllBlack, "Wine loads no pixels for a top-down picture (all black)"}},
    {"q/rgba32abf.bmp", {WineFault::AllBlack, "Wine gives black for BI_ALPHABITFIELDS"}},
    {"g/pal8os2.bmp", {WineFault::PaletteEntryOne, "Wine loses colour-table entry 1 of a 12-byte OS/2 header"}},
    {"q/pal8os2-hs.bmp", {WineFault::PaletteEntryOne, "Wine loses colour-table entry 1 of a 12-byte OS/2 header"}},
    {"q/pal8os2-sz.bmp", {WineFault::PaletteEntryOne, "Wine loses colour-table entry 1 of a 12-byte OS/2 header"}},
    {"q/pal8os2sp.bmp", {WineFault::PaletteEntryOne, "Wine loses colour-table entry 1 of a 12-byte OS/2 header"}},
};

namespace {

struct Grid {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;  // 0x00RRGGBB (PNG: 0xAARRGGBB)
};

std::optional<Grid> ReadPpm(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return std::nullopt;
  size_t at = 0;
  auto token = [&]() -> std::string {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(bytes[at]) != 0) {
        ++at;
      } else {
        break;
      }
    }
    std::string word;
    while (at < bytes.size() && std::isspace(bytes[at]) == 0) word.push_back(static_cast<char>(bytes[at++]));
    return word;
  };
  if (token() != "P6") return std::nullopt;
  Grid grid;
  grid.Width = std::stoi(token());
  grid.Height = std::stoi(token());
  if (token() != "255") return std::nullopt;
  ++at;  // the single whitespace byte before the samples
  const size_t count = static_cast<size_t>(grid.Width) * static_cast<size_t>(grid.Height);
  if (grid.Width <= 0 || grid.Height <= 0 || bytes.size() - at != count * 3) return std::nullopt;
  grid.Pixels.resize(count);
  for (size_t i = 0; i < count; ++i, at += 3) {
    grid.Pixels[i] = (uint32_t{bytes[at]} << 16) | (uint32_t{bytes[at + 1]} << 8) | bytes[at + 2];
  }
  return grid;
}

std::optional<Grid> ReadReferencePng(const std::string& name, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(SuiteDir() + "/reference/" + name, bytes)) {
    error = "cannot read reference/" + name;
    return std::nullopt;
  }
  PngImage png;
  if (!ReadPng(bytes, png, error)) return std::nullopt;
  return Grid{png.Width, png.Height, std::move(png.Pixels)};
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", value & 0xFFFFFFu);
  return text;
}

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFFu; }

// Wine's 16-bit path: every channel passes through 5 bits.
uint32_t Squeeze555(uint32_t pixel) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const uint32_t u = Channel(pixel, shift) >> 3;
    out |= ((u << 3) | (u >> 2)) << shift;
  }
  return out;
}

// Compares two grids; `tolerance` per channel (red, green, blue). Pixels
// whose reference alpha is 0 are skipped when `skipTransparent` (a PNG
// may store any colour there). Fills `firstMismatch` and returns false on
// the first pixel outside the tolerance; `maxDiff` gets the largest channel
// difference seen over the compared pixels.
struct CompareResult {
  bool Same = true;
  int MaxDiff = 0;
  size_t Differing = 0;
  std::string FirstMismatch;
};

CompareResult ComparePixels(const Grid& ours, const Grid& theirs, std::array<int, 3> tolerance, bool skipTransparent,
                            uint32_t (*adjustOurs)(uint32_t) = nullptr) {
  CompareResult result;
  if (ours.Width != theirs.Width || ours.Height != theirs.Height) {
    result.Same = false;
    result.FirstMismatch = "size " + std::to_string(ours.Width) + "x" + std::to_string(ours.Height) + " vs " +
                           std::to_string(theirs.Width) + "x" + std::to_string(theirs.Height);
    return result;
  }
  for (int32_t y = 0; y < ours.Height; ++y) {
    for (int32_t x = 0; x < ours.Width; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(ours.Width) + static_cast<size_t>(x);
      const uint32_t other = theirs.Pixels[at];
      if (skipTransparent && (other >> 24) == 0) continue;
      const uint32_t mine = adjustOurs != nullptr ? adjustOurs(ours.Pixels[at]) : ours.Pixels[at];
      bool outside = false;
      bool differs = false;
      for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        const int diff = std::abs(static_cast<int>(Channel(mine, shift)) - static_cast<int>(Channel(other, shift)));
        result.MaxDiff = std::max(result.MaxDiff, diff);
        if (diff != 0) differs = true;
        if (diff > tolerance[static_cast<size_t>(c)]) outside = true;
      }
      if (differs) ++result.Differing;
      if (outside && result.Same) {
        result.Same = false;
        result.FirstMismatch = "first mismatch at x=" + std::to_string(x) + " y=" + std::to_string(y) + ": ours " +
                               Hex(mine) + ", theirs " + Hex(other);
      }
    }
  }
  return result;
}

// The largest difference between widening an n-bit field by bit
// replication (b = v << (8 - n), b | b >> n; n > 8 keeps the top 8 bits)
// and exact scaling, as the reference renderings use.
int WideningTolerance(uint32_t bits) {
  if (bits == 0) return 0;
  int worst = 0;
  const uint32_t top = (1u << std::min(bits, 16u)) - 1u;
  for (uint32_t v = 0; v <= top; ++v) {
    uint32_t replicated = 0;
    if (bits >= 8) {
      replicated = v >> (bits - 8);
    } else {
      const uint32_t b = v << (8 - bits);
      replicated = (b | (b >> bits)) & 0xFFu;
    }
    const int exact = static_cast<int>((v * 255u * 2u + top) / (top * 2u));  // rounded
    worst = std::max(worst, std::abs(static_cast<int>(replicated) - exact));
  }
  return worst;
}

uint32_t ReadLe32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes[at]} | (uint32_t{bytes[at + 1]} << 8) | (uint32_t{bytes[at + 2]} << 16) |
         (uint32_t{bytes[at + 3]} << 24);
}

// Channel widths of a 16-bit suite file: its masks sit at byte 54 both
// after a 40-byte header and inside a V4/V5 header; BI_RGB is 5-5-5.
std::array<int, 3> Tolerance16(const std::vector<uint8_t>& file) {
  std::array<uint32_t, 3> masks{0x7C00u, 0x03E0u, 0x001Fu};
  if (file.size() >= 66 && ReadLe32(file, 30) != 0) {
    for (size_t i = 0; i < 3; ++i) masks[i] = ReadLe32(file, 54 + 4 * i);
  }
  std::array<int, 3> tolerance{};
  for (size_t i = 0; i < 3; ++i) {
    const uint32_t mask = masks[i];
    uint32_t bits = 0;
    if (mask != 0) {
      uint32_t m = mask;
      while ((m & 1u) == 0) m >>= 1;
      while ((m & 1u) != 0) {
        ++bits;
        m >>= 1;
      }
    }
    tolerance[i] = WideningTolerance(bits);
  }
  return tolerance;
}

// ---- One verdict per file ---------------------------------------------------

Verdict Fail(Verdict v, std::string detail) {
  v.Detail = std::move(detail);
  return v;
}

Verdict Pass(Verdict v, std::string judgement) {
  v.Pass = true;
  v.Judgement = std::move(judgement);
  return v;
}

std::string ToleranceText(const std::array<int, 3>& tolerance) {
  return std::to_string(tolerance[0]) + "," + std::to_string(tolerance[1]) + "," + std::to_string(tolerance[2]);
}

// A file the decoder refused: Windows must refuse it too, and the decoder
// must give the reason the table of refusals names.
Verdict JudgeRefusal(Verdict v, const OracleLine& oracle, BmpStatus status, const std::string& referenceName) {
  v.Ours = "refused: " + std::string(BmpStatusName(status));
  v.Reference = referenceName.empty() ? "-" : referenceName;
  if (oracle.Accepted) return Fail(std::move(v), "we refuse a file Windows accepts");
  const auto expected = ExpectedRefusals.find(v.Key);
  if (expected == ExpectedRefusals.end()) {
    return Fail(std::move(v), "refused file missing from the test's table of refusal reasons");
  }
  if (expected->second != status) {
    return Fail(std::move(v), std::string("refused for the wrong reason: ") + BmpStatusName(status) + ", expected " +
                                  BmpStatusName(expected->second));
  }
  return Pass(std::move(v), std::string("refused, as Windows (") + DescribeBmpStatus(status) + ")");
}

// The pixels a decoded file is judged by: ours, Windows' (the oracle's PPM)
// and the suite's reference rendering, when it has one.
struct Pictures {
  Grid Ours;
  Grid Windows;
  std::optional<Grid> Reference;
  std::string ReferenceName;
};

// A file where Wine is known to be wrong: judged by the reference, and the
// oracle must differ from us only the way the known Wine fault explains.
Verdict JudgeAgainstReferenceForWineFault(Verdict v, const Pictures& pictures, const WineDefect& defect) {
  if (!pictures.Reference) return Fail(std::move(v), "no reference PNG for a file where Wine is wrong");
  const Grid& ours = pictures.Ours;
  const CompareResult exact = ComparePixels(ours, *pictures.Reference, {0, 0, 0}, true);
  if (!exact.Same) {
    return Fail(std::move(v), "differs from reference " + pictures.ReferenceName + ": " + exact.FirstMismatch);
  }
  const CompareResult vsWindows = ComparePixels(ours, pictures.Windows, {0, 0, 0}, false);
  for (size_t i = 0; i < ours.Pixels.size(); ++i) {
    const uint32_t mine = ours.Pixels[i];
    const uint32_t theirs = pictures.Windows.Pixels[i];
    if (mine == theirs) continue;
    const bool explained =
        defect.Fault == WineFault::AllBlack ? theirs == 0 : mine == 0x330000u;  // colour-table entry 1, (51,0,0)
    if (!explained) {
      return Fail(std::move(v), "the oracle differs beyond the known Wine fault at pixel " + std::to_string(i) +
                                    ": ours " + Hex(mine) + ", Windows " + Hex(theirs));
    }
  }
  if (vsWindows.Same) {
    return Fail(std::move(v), "the oracle now agrees with us; remove the file from the Wine-fault table");
  }
  return Pass(std::move(v),
              "= reference; Wine differs at " + std::to_string(vsWindows.Differing) + " px (" + defect.Why + ")");
}

// Whether a file has 16 bits per pixel behind a header other than the
// 12-byte one (whose bit count lies elsewhere).
bool IsSixteenBit(const std::vector<uint8_t>& file) {
  return file.size() >= 30 && file[28] == 16 && file[29] == 0 && ReadLe32(file, 14) != 12;
}

// A 16-bit file: Wine passes every channel through 5 bits, so ours must equal
// the oracle after that squeeze, and equal the reference within what bit
// replication can differ from exact scaling.
Verdict JudgeSixteenBit(Verdict v, const Pictures& pictures, const std::vector<uint8_t>& file) {
  const CompareResult vsWindows = ComparePixels(pictures.Ours, pictures.Windows, {0, 0, 0}, false, Squeeze555);
  if (!vsWindows.Same) {
    return Fail(std::move(v), "after the 5-5-5 squeeze, differs from Windows: " + vsWindows.FirstMismatch);
  }
  if (!pictures.Reference) return Fail(std::move(v), "no reference PNG for a 16-bit file");
  const std::array<int, 3> tolerance = Tolerance16(file);
  const CompareResult vsReference = ComparePixels(pictures.Ours, *pictures.Reference, tolerance, true);
  if (!vsReference.Same) {
    return Fail(std::move(v), "differs from reference " + pictures.ReferenceName + " beyond the widening tolerance (" +
                                  ToleranceText(tolerance) + "): " + vsReference.FirstMismatch);
  }
  return Pass(std::move(v), "= Windows after its 5-5-5 squeeze; = reference within widening tolerance (" +
                                ToleranceText(tolerance) + ")");
}

// Every other file: equal to the oracle, pixel for pixel.
Verdict JudgeAgainstOracle(Verdict v, const Pictures& pictures) {
  const CompareResult vsWindows = ComparePixels(pictures.Ours, pictures.Windows, {0, 0, 0}, false);
  if (!vsWindows.Same) return Fail(std::move(v), "differs from Windows: " + vsWindows.FirstMismatch);
  return Pass(std::move(v), "= Windows");
}

// The first pixel with any of bits 24-31 set, which a decoded pixel never
// has ("" when there is none).
std::string FindUnusedBitsSet(const Grid& ours) {
  for (uint32_t pixel : ours.Pixels) {
    if ((pixel >> 24) != 0) return "a pixel has bits 24-31 set: " + std::to_string(pixel);
  }
  return "";
}

// A file the decoder accepted: Windows must accept it too; then the oracle's
// and the reference's pixels are read and the file is judged by the rule
// that fits it.
Verdict JudgeDecodedPicture(Verdict v, const OracleLine& oracle, const std::string& folder, const std::string& name,
                            const std::vector<uint8_t>& file, const BmpImage& image, const std::string& referenceName) {
  v.Ours = "ok " + std::to_string(image.Width) + "x" + std::to_string(image.Height);
  if (!oracle.Accepted) return Fail(std::move(v), "we accept a file Windows refuses");
  Pictures pictures;
  pictures.Ours = Grid{image.Width, image.Height, image.Pixels};
  if (std::string unused = FindUnusedBitsSet(pictures.Ours); !unused.empty()) {
    return Fail(std::move(v), std::move(unused));
  }
  std::optional<Grid> windows =
      ReadPpm(SuiteDir() + "/oracle/" + folder + "_" + name.substr(0, name.size() - 4) + ".ppm");
  if (!windows) return Fail(std::move(v), "cannot read the oracle PPM");
  pictures.Windows = std::move(*windows);

  pictures.ReferenceName = referenceName;
  if (!referenceName.empty()) {
    std::string pngError;
    pictures.Reference = ReadReferencePng(referenceName, pngError);
    if (!pictures.Reference) return Fail(std::move(v), "reference PNG: " + pngError);
    const CompareResult againstReference = ComparePixels(pictures.Ours, *pictures.Reference, {255, 255, 255}, true);
    v.Reference = referenceName + " (max diff " + std::to_string(againstReference.MaxDiff) + ")";
  } else {
    v.Reference = "-";
  }

  if (const auto defect = WineDefects.find(v.Key); defect != WineDefects.end()) {
    return JudgeAgainstReferenceForWineFault(std::move(v), pictures, defect->second);
  }
  if (IsSixteenBit(file)) return JudgeSixteenBit(std::move(v), pictures, file);
  return JudgeAgainstOracle(std::move(v), pictures);
}

// Looks the file up in the oracle, decodes it and hands the result to the
// refusal or the picture judge.
Verdict Judge(const std::string& folder, const std::string& name) {
  Verdict v;
  v.Key = folder + "/" + name;
  const auto oracleLine = Oracle().find(v.Key);
  if (oracleLine == Oracle().end()) {
    v.Windows = "(no line)";
    return Fail(std::move(v), "no line in oracle.tsv");
  }
  const OracleLine& oracle = oracleLine->second;
  v.Windows = oracle.Accepted ? "ok " + std::to_string(oracle.Width) + "x" + std::to_string(oracle.Height) : "refused";

  std::vector<uint8_t> file;
  if (!ReadWholeFile(SuiteDir() + "/" + v.Key, file)) return Fail(std::move(v), "cannot read the file");
  BmpImage image;
  const BmpStatus status = DecodeBmp(file, image);
  const std::string referenceName = ReferenceFor(v.Key);
  if (status != BmpStatus::Ok) return JudgeRefusal(std::move(v), oracle, status, referenceName);
  return JudgeDecodedPicture(std::move(v), oracle, folder, name, file, image, referenceName);
}

}  // namespace

std::vector<std::string> ListSuiteFiles() {
  std::vector<std::string> keys;
  for (const char* folder : SuiteFolders) {
    std::error_code error;
    const fs::path dir = fs::path(SuiteDir()) / folder;
    if (!fs::is_directory(dir, error)) continue;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
      if (entry.is_regular_file() && entry.path().extension() == ".bmp") {
        names.push_back(entry.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) keys.push_back(std::string(folder) + "/" + name);
  }
  return keys;
}

Verdict JudgeKey(const std::string& key) {
  const size_t slash = key.find('/');
  return Judge(key.substr(0, slash), key.substr(slash + 1));
}

// ---- The conformance document ----------------------------------------------

namespace {

std::string EscapeCell(std::string text) {
  for (char& c : text) {
    if (c == '|') c = '/';
  }
  return text;
}

}  // namespace

void WriteConformanceDocument(std::ostream& out, const std::vector<Verdict>& verdicts) {
  size_t passed = 0;
  for (const Verdict& v : verdicts) passed += v.Pass ? 1u : 0u;
  out << "# BMP decoder conformance\n\n"
         "The POSIX build reads pictures with the program's own BMP decoder\n"
         "(`src/image/bmp/`). It must give, for every file, the pixels the Windows\n"
         "build gets from `LoadImageA` and a `BitBlt` into a 32-bit BI_RGB surface,\n"
         "and refuse the files Windows refuses.\n\n"
         "The table compares the decoder with the BMP suite's Windows results (run\n"
         "under Wine 8.0) for every file of `bmpsuite/g`, `q` and `b`, and with the\n"
         "suite's reference renderings. Columns:\n\n"
         "- **ours**: what the decoder gives (size, or the refusal reason);\n"
         "- **Windows/Wine**: what the Windows path gave (`oracle/oracle.tsv`);\n"
         "- **reference**: the suite's reference PNG for the file and the largest\n"
         "  channel difference between it and our pixels (transparent reference\n"
         "  pixels left out); `-` when the suite has none;\n"
         "- **verdict**: how the file was judged. `= Windows` means equal to the\n"
         "  Windows grid pixel for pixel. For 16-bit files Wine always passes each\n"
         "  channel through 5 bits, whatever the masks; our pixels equal Wine's after\n"
         "  that squeeze (`u = c >> 3; (u << 3) | (u >> 2)`) and equal the reference\n"
         "  within the largest difference bit replication can have from exact\n"
         "  scaling for each channel's width (red, green, blue). Where Wine is known\n"
         "  to be wrong, the reference is the yardstick and the oracle may differ\n"
         "  only in the way the known fault explains;\n"
         "- **suite's note**: the note `comparison.tsv` gives on how Wine's result\n"
         "  compares with the reference.\n\n"
         "Known ways in which the reference renderings differ from a raw blit (and\n"
         "so from us): alpha is not applied, colour profiles are ignored\n"
         "(`q/rgb24prof2.bmp` keeps its swapped channels), pixels an RLE stream\n"
         "skips get colour-table entry 0, and narrow channels are widened by bit\n"
         "replication.\n\n"
         "How the decoder treats malformed input that the suite does not settle is\n"
         "listed, with reasons, in `tests/data/bmp/DECISIONS.md`.\n\n"
         "## Regenerating\n\n"
         "```\n"
         "cmake --build build/debug --target velmora_write_bmp_conformance\n"
         "./build/debug/tests/velmora_write_bmp_conformance docs/bmp-conformance.md\n"
         "```\n\n"
         "## Results\n\n"
      << passed << " of " << verdicts.size() << " files pass.\n\n"
      << "| file | ours | Windows/Wine | reference | verdict | suite's note on Wine vs reference |\n"
         "|---|---|---|---|---|---|\n";
  for (const Verdict& v : verdicts) {
    out << "| " << v.Key << " | " << EscapeCell(v.Ours) << " | " << EscapeCell(v.Windows) << " | "
        << EscapeCell(v.Reference) << " | " << EscapeCell(v.Pass ? v.Judgement : "**FAIL**: " + v.Detail) << " | "
        << EscapeCell(ComparisonNote(v.Key)) << " |\n";
  }
}

}  // namespace bmpsuite
