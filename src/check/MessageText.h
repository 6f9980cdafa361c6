#pragma once
// Text from outside (file names, command-line arguments, words quoted from
// a clue file, the system's reasons) as velmora-check shows it: every
// message is one line, and every byte of such text can be told from what
// it shows, whatever the text holds.

#include <cstddef>
#include <string>
#include <string_view>

// How much of a clue file's text a message quotes, in bytes of the file.
inline constexpr std::size_t QuoteLimitBytes = 40;

// `text` between double quotes, escaped: a backslash as \\, a double quote
// as \", line feed, carriage return and tab as \n, \r and \t, and as \xNN,
// byte by byte, every other control character (C0, DEL, C1), each byte that
// is not part of a UTF-8 character, and the characters that would move or
// break the line on a terminal without being seen (line and paragraph
// separators, bidirectional-text controls, the zero-width no-break space).
// At most `maxBytes` bytes of `text` are shown, cut only between two
// characters, with "..." after the closing quote when something was left
// off.
std::string QuotedText(std::string_view text, std::size_t maxBytes = std::string_view::npos);

// A file name as messages and verdict lines show it: as it is when every
// character of it shows as itself (backslashes too, as in Windows paths)
// and it does not start with a double quote; otherwise whole, as
// QuotedText. So a name without quotes is always exactly the name.
std::string ShownName(std::string_view name);

// The system's words on one line: each run of control characters (a line
// break inside a Windows message, say) becomes one blank, and blanks at
// either end go.
std::string OneLine(std::string_view text);

// velmora's own reports give their words in Japanese, then in English in
// parentheses ("メモリ不足 (out of memory)"); velmora-check speaks English
// alone ("out of memory"), keeping whatever follows the parentheses (a
// file, the system's reason). Any other text, and one whose parentheses hold
// no words ("エラー (5)"), comes back as it is.
std::string EnglishWords(std::string_view report);
