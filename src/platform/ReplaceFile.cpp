// How a file is replaced, on every side: the page and velmora-check's .non
// files. The new file is made beside the target where no one sees it as
// the target, written, and renamed over the target only when it is
// complete; a failure on the way removes whatever there is of it and
// leaves the old file as it was. Each step is a primitive of the side
// (ReplaceFile.h).

#include "platform/ReplaceFile.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "core/FailRun.h"
#include "platform/Platform.h"
#include "platform/Reports.h"

bool BeginReplacement(Replacement& file, const std::u16string& path, ReplaceFailure& failure) {
  return FindReplaceTarget(file, path, failure) && CheckReplaceable(file, failure) && CreatePartial(file, failure);
}

void ReserveReplacementBytes(Replacement& file, uint64_t count) {
  if (count == 0 || count > static_cast<uint64_t>(INT64_MAX)) return;
  ReservePartialRoom(file, count);
}

bool WriteReplacement(Replacement& file, const char* bytes, std::size_t count, ReplaceFailure& failure) {
  while (count > 0) {
    std::size_t written = 0;
    if (!WritePartialBytes(file, bytes, count, written, failure)) return false;
    bytes += written;
    count -= written;
  }
  return true;
}

bool CommitReplacement(Replacement& file, ReplaceFailure& failure) {
  return CompletePartial(file, failure) && PutPartialInPlace(file, failure);
}

void AbandonReplacement(Replacement& file) { RemovePartial(file); }

// --- The page file and other files --------------------------------------------

struct PageFile {
  std::u16string PagePath;  // as the run names it, for reports
  Replacement* File = nullptr;
};

namespace {

void RemovePartialPage(void* context) { AbandonReplacement(*static_cast<PageFile*>(context)->File); }

[[noreturn]] void FailPage(const PageFile& file, const ReplaceFailure& failure) {
  const char16_t* report = failure.Report != nullptr             ? failure.Report
                           : failure.Step == ReplaceStep::Create ? CannotCreatePageReport
                                                                 : CannotWritePageReport;
  FailRun(report, file.PagePath, failure.Error);
}

std::u16string DescribeFailure(const ReplaceFailure& failure) {
  return failure.Report != nullptr ? std::u16string(failure.Report) : DescribeSystemError(failure.Error);
}

// A replacement's record for as long as it is in scope.
struct HeldReplacement {
  Replacement* File = NewReplacement();
  HeldReplacement() = default;
  HeldReplacement(const HeldReplacement&) = delete;
  HeldReplacement& operator=(const HeldReplacement&) = delete;
  ~HeldReplacement() { DeleteReplacement(File); }
};

}  // namespace

PageFile* OpenPageFile(const std::u16string& path) {
  auto* file = new PageFile;
  file->PagePath = path;
  file->File = NewReplacement();
  // From here until the page is in place, a failure removes what there is
  // of it.
  SetFailCleanup(RemovePartialPage, file);
  ReplaceFailure failure;
  if (!BeginReplacement(*file->File, path, failure)) FailPage(*file, failure);
  return file;
}

void ReservePageBytes(PageFile* file, uint64_t count) { ReserveReplacementBytes(*file->File, count); }

void WritePageBytes(PageFile* file, const char* bytes, std::size_t count) {
  ReplaceFailure failure;
  if (!WriteReplacement(*file->File, bytes, count, failure)) FailPage(*file, failure);
}

void ClosePageFile(PageFile* file) {
  ReplaceFailure failure;
  if (!CommitReplacement(*file->File, failure)) FailPage(*file, failure);
  SetFailCleanup(nullptr, nullptr);
  DeleteReplacement(file->File);
  delete file;
}

std::u16string ReplaceFileBytes(const std::u16string& path, std::string_view bytes) {
  const HeldReplacement held;
  ReplaceFailure failure;
  if (BeginReplacement(*held.File, path, failure) &&
      WriteReplacement(*held.File, bytes.data(), bytes.size(), failure) && CommitReplacement(*held.File, failure)) {
    return {};
  }
  AbandonReplacement(*held.File);
  return DescribeFailure(failure);
}
