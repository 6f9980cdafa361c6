#pragma once
// The program's two messages and the caption of their boxes, and the
// standard error report of a page path that names the picture itself.

inline constexpr char16_t NoFileMessage[] = u"ファイルをドラッグしてください";
inline constexpr char16_t UnreadablePictureMessage[] = u"BMPファイルが正しく読みこめません";
inline constexpr char16_t ProgramTitle[] = u"velmora";
inline constexpr char16_t PageIsPictureReport[] =
    u"ページのパスが画像ファイルそのものです (the page path names the picture itself)";
