#pragma once
// The texts of the standard error reports that both sides of the platform
// give, so that a failure reads the same on Linux and on Windows.

inline constexpr char16_t CannotFindProgramReport[] = u"プログラムの場所がわかりません (cannot find the program's directory)";
inline constexpr char16_t CannotCreatePageReport[] = u"ページファイルを作れません (cannot create the page file)";
inline constexpr char16_t CannotWritePageReport[] = u"ページファイルに書き込めません (cannot write the page file)";
