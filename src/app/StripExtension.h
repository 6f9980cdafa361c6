#pragma once
#include <string>

// The text before the last "." of its file name (the part after its last
// path separator), or the whole text when the file name holds no ".".
std::u16string StripExtension(const std::u16string& text);
