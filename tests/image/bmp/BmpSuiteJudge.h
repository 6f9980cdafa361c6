#pragma once
// Judging the BMP decoder against the BMP suite: every file of g/, q/ and b/
// is decoded and compared with what the Windows path (LoadImageA + BitBlt,
// run under Wine) gave for it, pixel for pixel; refusals must match
// refusals. Where Wine itself is known to be wrong, the suite's reference
// rendering is the yardstick instead, and WineDefects says why.
//
// Shared by the conformance test (BmpSuiteTest.cpp) and the tool that
// writes docs/bmp-conformance.md (tests/tools/WriteBmpConformance.cpp).

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "image/bmp/DecodeBmp.h"

namespace bmpsuite {

// The suite's folders that are judged, in the document's order.
inline constexpr const char* SuiteFolders[] = {"g", "q", "b"};

// Where the suite lies (tests/data/bmpsuite).
std::string SuiteDir();

// What Windows gave for a file (oracle/oracle.tsv).
struct OracleLine {
  bool Accepted = false;
  int32_t Width = 0;
  int32_t Height = 0;
};

// "folder/file" -> the oracle's line for it.
const std::map<std::string, OracleLine>& Oracle();

// The reference PNG the suite names for a file ("" when it has none).
std::string ReferenceFor(const std::string& key);

// The suite's note on how Wine's result compares with the reference.
std::string ComparisonNote(const std::string& key);

// Files Windows (the oracle) refuses, and the reason the decoder must give.
extern const std::map<std::string, BmpStatus> ExpectedRefusals;

// How the oracle goes wrong on a file where Wine is known to differ from
// Windows; the judge checks that the oracle differs from us only that way.
enum class WineFault {
  AllBlack,         // the whole oracle picture is black
  PaletteEntryOne,  // only pixels of colour-table entry 1 (51,0,0) differ
};

struct WineDefect {
  WineFault Fault;
  const char* Why;
};

extern const std::map<std::string, WineDefect> WineDefects;

// The judgement of one file.
struct Verdict {
  std::string Key;  // folder/file
  bool Pass = false;
  std::string Ours;       // "127x64" or the refusal
  std::string Windows;    // the oracle's result
  std::string Reference;  // reference PNG and our largest difference from it
  std::string Judgement;  // how the file was judged
  std::string Detail;     // why it failed, when it did
};

// "folder/file" for every .bmp file of the judged folders, each folder's
// files sorted by name.
std::vector<std::string> ListSuiteFiles();

// Decodes the file "folder/file" and judges the result.
Verdict JudgeKey(const std::string& key);

// The conformance document (docs/bmp-conformance.md) for `verdicts`.
void WriteConformanceDocument(std::ostream& out, const std::vector<Verdict>& verdicts);

}  // namespace bmpsuite
