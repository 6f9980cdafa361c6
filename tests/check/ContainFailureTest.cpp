// One picture's failure ends only that picture's check: what RunContained
// gives for each way a check can end.

#include "check/ContainFailure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>

#include "core/Checked.h"
#include "core/FailRun.h"

namespace {

TEST(ContainFailure, EachWayACheckEndsGivesItsStatusAndReport) {
  struct Case {
    const char* Name;
    std::function<int()> Check;
    int Status;
    std::u16string Report;
  };
  const Case cases[] = {
      {"a check that ends normally", [] { return 1; }, 1, u""},
      {"an overflow", [] { return CheckedMul(INT32_MAX, 2); }, CheckFailedStatus, u"整数の桁あふれ (integer overflow)"},
      {"a failed index check", [] { return CheckedAt(std::vector<int>{}, 0); }, CheckFailedStatus,
       u"範囲外の添字 (index out of range)"},
      {"memory exhausted, reported by FailRun", []() -> int { FailOutOfMemory(); }, CheckFailedStatus,
       u"メモリ不足 (out of memory)"},
      {"memory exhausted, thrown", []() -> int { throw std::bad_alloc(); }, CheckFailedStatus,
       u"メモリ不足 (out of memory)"},
      {"a failure with a file and the system's words", []() -> int { FailRun(u"what", u"file", ENOENT); },
       CheckFailedStatus, u"what: file: No such file or directory"},
  };
  for (const Case& c : cases) {
    std::u16string report;
    EXPECT_EQ(RunContained(c.Check, report), c.Status) << c.Name;
    EXPECT_EQ(report, c.Report) << c.Name;
  }
}

TEST(ContainFailureDeathTest, OutsideACheckAFailureEndsTheProcessAgain) {
  std::u16string report;
  ASSERT_EQ(RunContained([] { return CheckedMul(INT32_MAX, 2); }, report), CheckFailedStatus);
  EXPECT_EXIT(FailOverflow(), testing::ExitedWithCode(FailRunExitStatus), "integer overflow");
}

}  // namespace
