// Conformance against the BMP suite: each file is judged by the rules in
// BmpSuiteJudge.h, and the tables of refusals and Wine faults the judge
// uses are checked against the suite.
//
// The conformance document, docs/bmp-conformance.md, is written from the
// same verdicts by tests/tools/WriteBmpConformance.cpp:
//   cmake --build build/debug --target velmora_write_bmp_conformance
//   ./build/debug/tests/velmora_write_bmp_conformance docs/bmp-conformance.md

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image/bmp/BmpSuiteJudge.h"

namespace {

namespace fs = std::filesystem;
using namespace bmpsuite;

// ---- Tests -----------------------------------------------------------------

TEST(BmpSuiteCorpus, IsPresentAndEveryFileHasAnOracleLine) {
  ASSERT_TRUE(fs::is_directory(SuiteDir())) << "BMP suite missing: " << SuiteDir();
  for (const char* folder : SuiteFolders) {
    ASSERT_TRUE(fs::is_directory(fs::path(SuiteDir()) / folder)) << "missing folder " << folder;
  }
  ASSERT_TRUE(fs::is_regular_file(SuiteDir() + "/oracle/oracle.tsv"));
  const std::vector<std::string> files = ListSuiteFiles();
  EXPECT_EQ(files.size(), 90u);
  for (const std::string& key : files) {
    EXPECT_TRUE(Oracle().count(key) == 1) << key << " has no line in oracle.tsv";
  }
  for (const auto& [key, line] : Oracle()) {
    EXPECT_TRUE(std::find(files.begin(), files.end(), key) != files.end())
        << "oracle.tsv names " << key << " but the file is missing";
  }
}

TEST(BmpSuiteCorpus, ExceptionTablesNameRealFilesOfTheRightKind) {
  for (const auto& [key, status] : ExpectedRefusals) {
    const auto line = Oracle().find(key);
    ASSERT_NE(line, Oracle().end()) << key;
    EXPECT_FALSE(line->second.Accepted) << key << " is accepted by Windows";
  }
  for (const auto& [key, defect] : WineDefects) {
    const auto line = Oracle().find(key);
    ASSERT_NE(line, Oracle().end()) << key;
    EXPECT_TRUE(line->second.Accepted) << key;
    EXPECT_FALSE(ReferenceFor(key).empty()) << key << " has no reference PNG";
  }
  size_t refused = 0;
  for (const auto& [key, line] : Oracle()) refused += line.Accepted ? 0u : 1u;
  EXPECT_EQ(refused, ExpectedRefusals.size()) << "every refusal needs its reason in the table";
}

class BmpSuiteFile : public ::testing::TestWithParam<std::string> {};

TEST_P(BmpSuiteFile, MatchesWindowsOrTheReference) {
  const Verdict verdict = JudgeKey(GetParam());
  EXPECT_TRUE(verdict.Pass) << verdict.Key << ": " << verdict.Detail;
}

INSTANTIATE_TEST_SUITE_P(Suite, BmpSuiteFile, ::testing::ValuesIn(ListSuiteFiles()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           for (char& c : name) {
                             if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                           }
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BmpSuiteFile);

// One verdict row per file, none skipped.
TEST(BmpSuiteCorpus, VerdictTable) {
  ASSERT_TRUE(fs::is_directory(SuiteDir())) << "BMP suite missing: " << SuiteDir();
  std::vector<Verdict> verdicts;
  for (const std::string& key : ListSuiteFiles()) verdicts.push_back(JudgeKey(key));
  EXPECT_EQ(verdicts.size(), Oracle().size());
  size_t passed = 0;
  for (const Verdict& v : verdicts) {
    passed += v.Pass ? 1u : 0u;
    std::printf("%-28s %-5s %-14s %-14s %s\n", v.Key.c_str(), v.Pass ? "pass" : "FAIL", v.Ours.substr(0, 14).c_str(),
                v.Windows.c_str(), v.Pass ? v.Judgement.c_str() : v.Detail.c_str());
  }
  EXPECT_EQ(passed, verdicts.size());
}

}  // namespace
