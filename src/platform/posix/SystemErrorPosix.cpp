// The POSIX side's words for a system error number: the C library's.

#include <cstring>
#include <string>

#include "core/Utf.h"
#include "platform/Platform.h"

std::u16string DescribeSystemError(int error) { return WideFromUtf8(std::strerror(error)); }
