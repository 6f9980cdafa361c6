// The POSIX side's words for a system error number: the C library's.
// velmora-check asks from several threads at once, so the words come from
// strerror_r, into a buffer of the caller's, never strerror's shared one.

#include <string.h>

#include <string>

#include "core/Utf.h"
#include "platform/Platform.h"

namespace {

// strerror_r comes in two forms: the GNU C library's returns the text
// (which may or may not be in the buffer), the POSIX one (musl, as in the
// WebAssembly build) returns 0 and fills the buffer. Overloading takes
// whichever the C library declares (the other is never called).
[[maybe_unused]] std::string ErrorText(const char* text, const char*, int) { return text; }

[[maybe_unused]] std::string ErrorText(int result, const char* buffer, int error) {
  return result == 0 ? std::string(buffer) : "Unknown error " + std::to_string(error);
}

}  // namespace

std::u16string DescribeSystemError(int error) {
  char buffer[256] = {};
  return WideFromUtf8(ErrorText(strerror_r(error, buffer, sizeof buffer), buffer, error));
}
