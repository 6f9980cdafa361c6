#pragma once
#include <string>

// The text before its last "." (which may stand in a directory name), or the
// empty text when it holds none.
std::u16string StripExtension(const std::u16string& text);
