#include "check/ContainFailure.h"

#include <new>
#include <utility>

#include "core/FailRun.h"

namespace {

// What FailRun throws while a check runs.
struct ContainedFailure {
  std::u16string Report;
};

[[noreturn]] void ThrowContainedFailure(const std::u16string& report) { throw ContainedFailure{report}; }

// Lets FailRun end the process again once the check is over, whichever way.
// The handler is the calling thread's own (FailRun.h).
struct ContainFailures {
  FailHandler Previous = SetFailHandler(ThrowContainedFailure);
  ~ContainFailures() { SetFailHandler(Previous); }
};

}  // namespace

int RunContained(const std::function<int()>& check, std::u16string& report) {
  const ContainFailures contain;
  try {
    return check();
  } catch (ContainedFailure& failure) {
    report = std::move(failure.Report);
  } catch (const std::bad_alloc&) {
    // Everything the check held has gone with the unwinding, so there is
    // room again for the few bytes of the report.
    report = OutOfMemoryReport;
  }
  return CheckFailedStatus;
}
