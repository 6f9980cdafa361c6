// Writes the BMP decoder's conformance document: every file of the BMP
// suite judged as the conformance test judges it (image/bmp/BmpSuiteJudge.h),
// one table row per file.
//
//   cmake --build build/debug --target velmora_write_bmp_conformance
//   ./build/debug/tests/velmora_write_bmp_conformance docs/bmp-conformance.md
//
// Exit status 0 when the document is written and every file passes, 1 when
// it is written with failing files (their rows say why), 2 when it cannot
// be written.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "image/bmp/BmpSuiteJudge.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.md>\n", argv[0]);
    return 2;
  }
  std::vector<bmpsuite::Verdict> verdicts;
  size_t passed = 0;
  for (const std::string& key : bmpsuite::ListSuiteFiles()) {
    verdicts.push_back(bmpsuite::JudgeKey(key));
    passed += verdicts.back().Pass ? 1u : 0u;
  }
  if (verdicts.empty()) {
    std::fprintf(stderr, "no BMP suite files found in %s\n", bmpsuite::SuiteDir().c_str());
    return 2;
  }

  std::ofstream out(argv[1], std::ios::binary);
  bmpsuite::WriteConformanceDocument(out, verdicts);
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 2;
  }
  std::printf("%s: %zu of %zu files pass\n", argv[1], passed, verdicts.size());
  return passed == verdicts.size() ? 0 : 1;
}
