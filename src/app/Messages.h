#pragma once
// The program's two messages and the caption of their boxes.

inline constexpr char16_t NoFileMessage[] = u"ファイルをドラッグしてください";
inline constexpr char16_t UnreadablePictureMessage[] = u"BMPファイルが正しく読みこめません";
inline constexpr char16_t ProgramTitle[] = u"velmora";
