#pragma once
// The POSIX reader of Windows initialization files: reads a value the way
// GetPrivateProfileStringA does (blanks, quotes, comments, letter case,
// repeated keys and sections, the 1023-byte cut), working on the file's
// bytes, which are in code page 932.

#include <cstddef>
#include <string>
#include <string_view>

// The most bytes a value can have: the program reads into a 1024-byte buffer,
// and one byte is the terminating NUL.
inline constexpr std::size_t ProfileValueMaxBytes = 1023;

// The bytes GetPrivateProfileStringA would copy before the NUL, when the
// file's content is `fileBytes`.
std::string ReadProfileValue(std::string_view fileBytes, std::string_view section, std::string_view key,
                             std::string_view defaultValue);

// What it copies when the file cannot be read at all: the default, less its
// trailing spaces (tabs stay), cut like a value.
std::string ProfileDefault(std::string_view defaultValue);
