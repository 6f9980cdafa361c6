#pragma once
// UTF-8 and UTF-16 for the POSIX side, where paths and terminal text are
// bytes, normally UTF-8. Bytes that are not UTF-8 survive the round trip as
// the lone surrogates U+DC80 to U+DCFF, so any file name the system can hold
// reaches the file functions unchanged.

#include <string>
#include <string_view>

std::u16string WideFromUtf8(std::string_view bytes);
std::string Utf8FromWide(std::u16string_view text);

// The decimal digits of `value`, as error numbers are shown.
std::u16string DecimalText(unsigned value);
