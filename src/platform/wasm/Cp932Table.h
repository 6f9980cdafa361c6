#pragma once
// Code page 932 without iconv. The C library under emscripten has no
// converter for the code page (its Shift_JIS is another table), so the
// WebAssembly side reads and writes it from tables of what the POSIX side
// does (Cp932Table.inc, written from the native program's own conversions
// by tests/web/WriteCp932Table.cpp and checked against them, character by
// character, by tests/web/Cp932TableTest.cpp). Pure: no I/O, no failure.

#include <cstdint>
#include <string>
#include <string_view>

// The form the native program writes for `unit`, a character of the Basic
// Multilingual Plane that is not a surrogate: below 0x100 the one byte,
// otherwise lead byte * 256 + trail byte; '?' when the code page has none.
uint16_t Cp932FormOf(char16_t unit);

// `bytes` read as code page 932 text, as the native program's FromAnsi
// reads it: a byte that starts no character (a lead byte without its
// second byte, a byte the code page does not use) becomes U+30FB, and
// reading goes on at the next byte.
std::u16string ReadCp932(std::string_view bytes);
