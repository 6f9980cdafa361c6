// The WebAssembly side's text conversion, in place of the POSIX side's
// TextPosix.cpp, which reads code page 932 with iconv: code page 932 both
// ways from the tables of Cp932Table.cpp, the native program's own forms.

#include <string>
#include <string_view>

#include "platform/Platform.h"
#include "platform/posix/Cp932Posix.h"
#include "platform/wasm/Cp932Table.h"

std::string ToAnsi(std::u16string_view text) { return EncodeCp932(text); }

std::u16string FromAnsi(std::string_view bytes) { return ReadCp932(bytes); }
