#pragma once
// The POSIX side's one code page 932 encoder. ToAnsi (TextPosix.cpp) writes
// the page's text with it, and the settings reader (IniPosix.cpp) converts a
// UTF-16 settings file with it, so both give the same bytes for a character.
// Pure: no failure ends a run here, which keeps the settings reader a
// library of its own for its tests and fuzz target.

#include <string>
#include <string_view>

// True when every unit of `text` is below 0x80, where code page 932 is
// ASCII (0x5C is the backslash, 0x7E the tilde).
bool IsAscii(std::u16string_view text);

// The code page 932 bytes of `text`. A character the code page cannot hold,
// a lone surrogate, and a character outside the Basic Multilingual Plane
// (which the code page never holds; its two units give one) become "?".
std::string EncodeCp932(std::u16string_view text);

// 0 when the C library converts to code page 932; otherwise the error number
// of its refusal, and EncodeCp932 then keeps ASCII and makes every other
// character "?".
int Cp932EncoderError();
