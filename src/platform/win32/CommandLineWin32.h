#pragma once
// How the argument text is cut from the process's command line, apart from
// GetCommandLineW so that it can be checked on any command line.

#include <string>
#include <string_view>

// The command line without its first item (the program's name or path, in
// double quotes or not) and the blanks (spaces and tabs) that follow that
// item. The rest is returned exactly as it stands: not split, not trimmed,
// quotes kept.
//
// A quoted first item ends at the next double quote; an unquoted one at the
// first blank. This is how Windows itself finds the program's name on a
// command line (CommandLineToArgvW treats the first item the same way).
inline std::u16string ArgumentTextFromCommandLine(std::u16string_view commandLine) {
  const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  std::size_t i = 0;
  if (!commandLine.empty() && commandLine[0] == u'"') {
    const std::size_t closing = commandLine.find(u'"', 1);
    i = closing == std::u16string_view::npos ? commandLine.size() : closing + 1;
  } else {
    while (i < commandLine.size() && !isBlank(commandLine[i])) ++i;
  }
  while (i < commandLine.size() && isBlank(commandLine[i])) ++i;
  return std::u16string(commandLine.substr(i));
}
